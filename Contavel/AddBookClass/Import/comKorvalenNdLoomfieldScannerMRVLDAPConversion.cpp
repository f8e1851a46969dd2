// From the user's keyword to a filter, and from the entries found to checked candidate records
// of the import's destination kind.
#include <ldap.h>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPInfo.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "platform/text/StringFormat.h"
#include "platform/text/Text.h"

using Info = comKorvalenNdLoomfieldScannerMRVLDAPInfo;
using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

namespace {

// The same numbers arrive through importTo(). With another number mixUserFilterAndAttribute gives
// no filter, getAddressRecord gives no record and mandatoryCheck fails, so a new destination needs
// a case in each of these.
constexpr std::int32_t kToFax = 0;
constexpr std::int32_t kToEmail = 1;
constexpr std::int32_t kToMyFax = 2;

// Most bytes of the name; most UTF-16 units of the other fields.
constexpr std::size_t kMaxNameBytes = 32;
constexpr std::size_t kMaxFaxNumber = 50;
constexpr std::size_t kMaxCompany = 64;
constexpr std::size_t kMaxMemo = 254;
constexpr std::size_t kMaxMailAddress = 64;

// Counts from the lead bytes: continuation bytes (10xxxxxx) add nothing, and a lead byte from 0xF0
// up adds 2, because such a character takes a surrogate pair in UTF-16. "Zoë" has 4 bytes and
// gives 3; one four-byte character gives 2.
std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Lets the checks treat an absent field as an empty one. The result refers into the argument or to
// the static empty string, so it must not be kept longer than the argument lives.
const std::string& textOf(const Record::Text& text) {
    static const std::string empty;
    return text ? *text : empty;
}

// A backslash before each character that would change the filter's structure.
std::string escapedKeyword(std::string_view keyword) {
    std::string out;
    out.reserve(keyword.size());
    for (const char c : keyword) {
        if (c == '(' || c == ')' || c == '*' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// Joins one "contains" test per attribute of the destination with OR, so a hit in one attribute is
// enough. The outer stars are added after escaping and stay wildcards, while a star typed by the
// user gets a backslash. An empty keyword gives none, for which searchLDAPServer puts in its own
// filter.
std::optional<std::string> Info::mixUserFilterAndAttribute(
    const std::optional<std::string>& keyword) const {
    if (!keyword || keyword->empty()) return std::nullopt;
    const std::string k = escapedKeyword(*keyword);
    switch (importTo()) {
        case kToFax:
            return platform::text::formatString("(|(%@=*%@*)(%@=*%@*))",
                                                {LDAPItemName(), k, LDAPItemPhoneNumber(), k});
        case kToEmail:
            return platform::text::formatString("(|(%@=*%@*)(%@=*%@*))",
                                                {LDAPItemName(), k, LDAPItemMail(), k});
        case kToMyFax:
            return platform::text::formatString("(|(%@=*%@*)(%@=*%@*)(%@=*%@*)(%@=*%@*))",
                                                {LDAPItemName(), k, LDAPItemPhoneNumber(), k,
                                                 LDAPItemCompanyName(), k, LDAPItemNote(), k});
        default:
            return std::nullopt;
    }
}

// A presence test: it matches the entries that hold the attribute with whatever value, which is
// what searchTestAction counts.
std::string Info::getFilterByAttribute(const std::string& attribute) {
    return platform::text::formatString("(%@=*)", {attribute});
}

// Walks the result of the last search, so it must run before finishLDAPServer frees it. Without a
// target list the entries are read but no candidates are made.
void Info::setArrayFromLDAPServer(Records* records) {
    if (connection_ == nullptr || result_ == nullptr) return;
    for (LDAPMessage* entry = ldap_first_entry(connection_, result_); entry != nullptr;
         entry = ldap_next_entry(connection_, entry)) {
        // Cleared for each entry; otherwise the names and numbers of the previous entry would be
        // paired with those of this one.
        serverInfo_ = {};
        if (char* dn = ldap_get_dn(connection_, entry)) ldap_memfree(dn);
        BerElement* position = nullptr;
        for (char* name = ldap_first_attribute(connection_, entry, &position); name != nullptr;
             name = ldap_next_attribute(connection_, entry, position)) {
            const std::string attribute(name);
            ldap_memfree(name);
            // The rest of this entry's attributes is given up here, but what was collected before
            // still goes to setAddressRecord. The library's copy of the name is already freed at
            // this point, so leaving the loop leaks nothing.
            if (!platform::text::isValidUtf8(attribute)) break;
            berval** values = ldap_get_values_len(connection_, entry, attribute.c_str());
            for (berval** v = values; v != nullptr && *v != nullptr; ++v) {
                const std::string value((*v)->bv_val, (*v)->bv_len);
                // Values come with a length and may be binary. One that is not UTF-8 or has a zero
                // byte inside is dropped without being counted as refused.
                if (platform::text::isValidUtf8(value) && value.find('\0') == std::string::npos) {
                    setServerRecord_name(value, attribute);
                }
            }
            if (values != nullptr) ldap_value_free_len(values);
        }
        // The 0 frees just the position element, not the buffer it points into, which belongs to
        // the message.
        if (position != nullptr) ber_free(position, 0);
        if (records != nullptr) setAddressRecord(*records);
    }
}

// Names, numbers and addresses pile up, while company and note keep the last value seen. The
// attribute name must match exactly, including case. The tests are separate ifs, so an attribute
// configured for two fields fills both.
void Info::setServerRecord_name(const std::string& value, const std::string& attribute) {
    if (attribute == LDAPItemName()) serverInfo_.itemNameArray().push_back(value);
    if ((importTo() == kToFax || importTo() == kToMyFax) && attribute == LDAPItemPhoneNumber()) {
        serverInfo_.itemArray().push_back(value);
    }
    if (importTo() == kToEmail && attribute == LDAPItemMail()) {
        serverInfo_.itemArray().push_back(value);
    }
    if (importTo() == kToMyFax && attribute == LDAPItemCompanyName()) {
        serverInfo_.setCompany(value);
    }
    if (importTo() == kToMyFax && attribute == LDAPItemNote()) serverInfo_.setNote(value);
}

MRVAddressRecordPointer Info::getAddressRecord() const {
    switch (importTo()) {
        case kToFax:
            return comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
        case kToEmail:
            return comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
        case kToMyFax:
            return comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
        default:
            return nullptr;
    }
}

// Makes one candidate for each pair of name and value: 2 names and 3 numbers give 6 records, with
// the first name's three in front. An entry without a name or without a value gives none and
// raises no count.
void Info::setAddressRecord(Records& records) {
    for (const std::string& name : serverInfo_.itemNameArray()) {
        for (const std::string& value : serverInfo_.itemArray()) {
            if (value.empty()) continue;
            MRVAddressRecordPointer record = getAddressRecord();
            if (!record) return;
            record->setName(name);
            if (importTo() == kToEmail) {
                record->setMailAddress(value);
            } else {
                record->setFaxNumber(value);
            }
            if (importTo() == kToMyFax) {
                record->setCompany(serverInfo_.company());
                record->setMemo(serverInfo_.note());
            }
            // A refusal is counted per pair, so a 33-byte name with three numbers adds 3 to
            // validateCount_. searchFromLDAPServerTo reports the sum to the user.
            if (validateCheck(*record) && mandatoryCheck(*record) && maxCharacterCheck(*record)) {
                records.push_back(std::move(record));
            } else {
                ++validateCount_;
            }
        }
    }
}

// All five fields are checked whatever the destination, including those setAddressRecord did not
// fill. The null arguments drop the error texts, since a refusal is just counted.
bool Info::validateCheck(const Record& record) const {
    return record.validateName_error(record.name(), nullptr) &&
           record.validateFaxNumber_error(record.faxNumber(), nullptr) &&
           record.validateCompany_error(record.company(), nullptr) &&
           record.validateMemo_error(record.memo(), nullptr) &&
           record.validateMailAddress_error(record.mailAddress(), nullptr);
}

// A name is required for each destination, plus the number or the address it sends to. Company and
// memo may be missing.
bool Info::mandatoryCheck(const Record& record) const {
    if (textOf(record.name()).empty()) return false;
    switch (importTo()) {
        case kToFax:
        case kToMyFax:
            return !textOf(record.faxNumber()).empty();
        case kToEmail:
            return !textOf(record.mailAddress()).empty();
        default:
            return false;
    }
}

// The name is measured in bytes, the rest in UTF-16 units: 17 times "ë" is 34 bytes and too long
// as a name, yet as a company it counts 17 of the 64 allowed.
bool Info::maxCharacterCheck(const Record& record) const {
    // Too long is refused, never cut: a cut number would dial someone else.
    return textOf(record.name()).size() <= kMaxNameBytes &&
           utf16Length(textOf(record.faxNumber())) <= kMaxFaxNumber &&
           utf16Length(textOf(record.company())) <= kMaxCompany &&
           utf16Length(textOf(record.memo())) <= kMaxMemo &&
           utf16Length(textOf(record.mailAddress())) <= kMaxMailAddress;
}
