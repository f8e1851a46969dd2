/*
 * Reads a vCard file line by line into fields of the object, then turns those fields into address
 * records appended to the caller's data set. The import method runs both halves: it empties the
 * fields, lets the analyse method fill them through takeProperty, and goes on to the record step
 * only when the read answers kMRVVCardRead. The record step picks the name, then addRecords
 * cleans, builds and counts one value at a time through the create functions. The fields are the
 * only link between the halves, so the order of calls matters.
 */
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookVCard.h"

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookCSV.h"
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"
#include "Logger/Logger.h"
#include "platform/text/Text.h"

using VCard = comKorvalenNdLoomfieldScannerMRVAddressBookVCard;
using StringUtility = comKorvalenNdLoomfieldScannerMRVStringUtility;
using CSV = comKorvalenNdLoomfieldScannerMRVAddressBookCSV;

namespace {

// Limits in UTF-8 bytes, not characters. Name, organisation and note are cut to theirs, while a
// longer fax number or mail address gives no record, since a shortened one would be a different
// address.
constexpr std::uint64_t kNameBytes = 32, kOrgBytes = 64, kNoteBytes = 254, kFaxBytes = 50,
                        kMailBytes = 64;
constexpr std::string_view kFaxCharacters = "0123456789-*#:=";

// Folds ASCII letters only, so the bytes of multi-byte UTF-8 characters compare unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < part.size() && lower(text[i + k]) == lower(part[k])) ++k;
        if (k == part.size()) return true;
    }
    return false;
}

// The pieces are views into the text, whose storage must outlive them. Empty pieces are kept:
// "A;;B" gives three, and an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return pieces;
        start = at + 1;
    }
}

// An absent text and a cut that yields no value both become an empty string, which the callers
// take as nothing to store.
std::string cut(const std::optional<std::string>& text, std::uint64_t bytes) {
    if (!text) return {};
    return StringUtility::stringByLimitString_numberOfUtf8ByteMaxLength(*text, bytes).value_or("");
}

std::uint64_t utf8Length(const std::string& text) { return text.size(); }

// The fax number rules of both fax record makers, each failure logged.
bool acceptFaxNumber(const std::string& faxNumber) {
    // Cleaning can leave nothing, as with "abc", so the empty case does arise from cards. 50 bytes
    // pass, 51 fail.
    if (faxNumber.empty() || utf8Length(faxNumber) > kFaxBytes) {
        MRV_LOG_ERROR("fax number length is invalid");
        return false;
    }
    if (!comKorvalenNdLoomfieldScannerMRVAddressBookCSV::isAcceptableFaxAddress(faxNumber)) {
        MRV_LOG_ERROR("fax number char is invalid");
        return false;
    }
    return true;
}

}  // namespace

int VCard::checkCharset_isEncoding(const Text& property, const Text& expected) {
    if (!property || !expected) return -2;
    // Tells a property without the parameter (0) from one where CHARSET appears but no piece
    // splits into exactly two at '=' (-2), such as "EMAIL;CHARSET".
    if (!containsIgnoringCase(*property, "CHARSET")) return 0;
    for (const std::string_view component : split(*property, ';')) {
        if (!containsIgnoringCase(component, "CHARSET")) continue;
        const auto pieces = split(component, '=');
        if (pieces.size() != 2 || !string1_isEqualtoString2(pieces[0], "CHARSET")) continue;
        // The first well-formed parameter decides. It need only contain the expected name, so
        // quotes around it do no harm; "UTF8" does not contain "utf-8" and gives -1.
        return containsIgnoringCase(pieces[1], *expected) ? 1 : -1;
    }
    return -2;
}

bool VCard::string1_isEqualtoString2(std::string_view a, std::string_view b) {
    return platform::text::caseInsensitiveCompare(platform::text::trimWhitespace(a),
                                                  platform::text::trimWhitespace(b)) == 0;
}

bool VCard::isIncludingFaxTag(std::string_view property) {
    // Only saves the split; the comparison of whole pieces decides. "TEL;FAXES" passes here and
    // fails below.
    if (!containsIgnoringCase(property, "FAX")) return false;
    for (const std::string_view component : split(property, ';')) {
        if (string1_isEqualtoString2(component, "FAX")) return true;
    }
    return false;
}

std::string VCard::getValidFaxNumberString(const Text& text) {
    std::string kept;
    if (!text) return kept;
    for (const char c : *text) {
        if (kFaxCharacters.find(c) != std::string_view::npos) kept.push_back(c);
    }
    return kept;
}

bool VCard::isAcceptableFaxAddress(const Text& text) { return CSV::isAcceptableFaxAddress(text); }
bool VCard::isAcceptableEMailAddress(const Text& text) {
    return CSV::isAcceptableEMailAddress(text);
}

// Takes the number as given, without cleaning it. Null tells addRecords to pass over the value.
std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>
VCard::createFaxRecordWithName_faxNumber(const std::string& name, const std::string& faxNumber) {
    if (!acceptFaxNumber(faxNumber)) return nullptr;
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    record->setName(name);
    record->setFaxNumber(faxNumber);
    return record;
}

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>
VCard::createEmailRecordWithName_emailAddress(const std::string& name, const std::string& address) {
    if (address.empty() || utf8Length(address) > kMailBytes) {
        MRV_LOG_ERROR("email length is invalid");
        return nullptr;
    }
    if (!isAcceptableEMailAddress(address)) {
        MRV_LOG_ERROR("email char is invalid");
        return nullptr;
    }
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
    record->setName(name);
    record->setMailAddress(address);
    return record;
}

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>
VCard::createMyFaxRecordWithName_faxNumber_company_memo(const std::string& name,
                                                        const std::string& faxNumber,
                                                        const std::string& company,
                                                        const std::string& memo) {
    if (!acceptFaxNumber(faxNumber)) return nullptr;
    auto record = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
    record->setName(name);
    record->setFaxNumber(faxNumber);
    // An empty company or memo is not set, so the record keeps what create() gave it.
    if (!company.empty()) record->setCompany(company);
    if (!memo.empty()) record->setMemo(memo);
    return record;
}

// The last FN, N, ORG or NOTE of a card wins, while EMAIL and fax TEL values collect in file
// order. Other names are passed over.
std::optional<std::uint32_t> VCard::takeProperty(std::string_view name, std::string_view property,
                                                 std::string value) {
    if (string1_isEqualtoString2(name, "VERSION")) {
        // Only a VERSION line that is present gets checked; a card without one is read on to its
        // end.
        if (!string1_isEqualtoString2(value, "2.1")) return kMRVVCardWrongVersion;
    } else if (string1_isEqualtoString2(name, "END")) {
        if (string1_isEqualtoString2(value, "VCARD")) return kMRVVCardRead;
    } else if (string1_isEqualtoString2(name, "FN")) {
        nstrFName_ = std::move(value);
    } else if (string1_isEqualtoString2(name, "N")) {
        nstrName_ = std::move(value);
    } else if (string1_isEqualtoString2(name, "EMAIL")) {
        arrayEMailAddress_.push_back(std::move(value));
    } else if (string1_isEqualtoString2(name, "TEL")) {
        if (isIncludingFaxTag(property)) arrayFaxNumber_.push_back(std::move(value));
    } else if (string1_isEqualtoString2(name, "ORG")) {
        nstrOrg_ = std::move(value);
    } else if (string1_isEqualtoString2(name, "NOTE")) {
        nstrNote_ = std::move(value);
    }
    return std::nullopt;
}

// The bytes must be UTF-8 whatever encoding is passed; tagEncoding only decides which CHARSET
// parameters match. The fields are not emptied here, so a second direct call adds to the arrays of
// the first.
std::uint32_t VCard::analyseVcardFile_fileEncoding_tagEncoding(const Text& path, MRVTextEncoding,
                                                               const Text& tagEncoding) {
    if (!path || !tagEncoding) return kMRVVCardNoArgument;
    const auto bytes =
        comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine().dataWithContentsOfFile(*path);
    if (!bytes) return kMRVVCardUnreadable;
    std::string text(bytes->begin(), bytes->end());
    // Covers the whole file, so a bad byte after the first card fails the read too.
    if (!platform::text::isValidUtf8(text)) return kMRVVCardWrongEncoding;

    bool inCard = false;
    std::size_t start = 0;
    // With no '\n' left, end becomes the size and start moves one past it, which ends the loop. A
    // file that ends in '\n' yields one more, empty line, skipped for want of a colon.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        // Needs text on both sides of the first colon, so "TEL;FAX:" adds no empty number.
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == line.size()) continue;
        const std::string_view property = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 1);
        // Only a charset that is named and different drops the line; 0 and -2 let it through. The
        // test precedes the look at the name, so it holds for BEGIN and END as well.
        if (checkCharset_isEncoding(std::string(property), tagEncoding) == -1) continue;
        const std::string_view name = property.substr(0, property.find(';'));
        if (!inCard) {
            inCard =
                string1_isEqualtoString2(name, "BEGIN") && string1_isEqualtoString2(value, "VCARD");
            continue;
        }
        // END:VCARD returns here, which is why a second card is never reached.
        if (const auto status = takeProperty(name, property, std::string(value))) return *status;
    }
    return inCard ? kMRVVCardNotEnded : kMRVVCardNoCard;
}

// Shared by the three targets; make builds one record or answers null for a value to pass over.
template <class Record, class Make>
std::uint32_t VCard::addRecords(const std::vector<std::string>& values, std::uint32_t limit,
                                std::vector<std::shared_ptr<Record>>& list, bool cleansFax,
                                std::uint32_t* outCount, std::uint8_t* tooMany, Make make) {
    std::uint32_t added = 0;
    bool changed = false;
    for (const std::string& value : values) {
        const std::string taken = cleansFax ? getValidFaxNumberString(value) : value;
        auto record = make(taken);
        if (!record) continue;
        // The limit counts the records of this call, not those already in the list. It is tested
        // after make, so only a value that would have made a record sets the flag: with limit 2
        // and three valid addresses, the third sets tooMany and stops the loop.
        if (added >= limit) {
            MRV_LOG_ERROR("too many record, invalid record number to add");
            *tooMany = 1;
            break;
        }
        list.push_back(std::move(record));
        ++added;
        // Looks only at values that were added. "(12) 3-4" was taken as "123-4", so it counts as
        // changed.
        changed = changed || taken != value;
    }
    *outCount = added;
    if (added == 0) return kMRVVCardNoRecord;
    // Cleaning outranks a shortfall: with one number cleaned and another rejected the status is
    // still kMRVVCardFaxCleaned, and the count alone shows that one is absent.
    if (changed) return kMRVVCardFaxCleaned;
    return added == values.size() ? kMRVVCardAllTaken : kMRVVCardSomeTaken;
}

std::uint32_t VCard::addDataTo_type_importedNumber_tooManyRecord(Datas* data, std::int32_t type,
                                                                 std::uint32_t* outCount,
                                                                 std::uint8_t* tooMany) {
    if (data == nullptr || outCount == nullptr || tooMany == nullptr)
        return kMRVVCardAbsentArgument;
    *outCount = 0;
    *tooMany = 0;
    // FN wins wherever it stands in the card; N serves only when no FN was read. The choice is
    // made before the cut, so an FN that comes out empty does not fall back to N.
    const Text& fullName = nstrFName_ ? nstrFName_ : nstrName_;
    if (!fullName) return kMRVVCardNoName;
    const std::string name = cut(fullName, kNameBytes);
    if (name.empty()) {
        MRV_LOG_ERROR("person name is empty -> import zero record");
        return kMRVVCardNoRecord;
    }
    switch (type) {
        case 2: {
            const std::string company = cut(nstrOrg_, kOrgBytes);
            const std::string memo = cut(nstrNote_, kNoteBytes);
            if (arrayFaxNumber_.empty()) return kMRVVCardNoFax;
            return addRecords(arrayFaxNumber_, data->myFaxLimit(), data->myFaxAddrs(), true,
                              outCount, tooMany, [&](const std::string& fax) {
                                  return createMyFaxRecordWithName_faxNumber_company_memo(
                                      name, fax, company, memo);
                              });
        }
        case 0:
            if (arrayFaxNumber_.empty()) return kMRVVCardNoFax;
            return addRecords(arrayFaxNumber_, data->faxLimit(), data->deviceFaxAddrs(), true,
                              outCount, tooMany, [&](const std::string& fax) {
                                  return createFaxRecordWithName_faxNumber(name, fax);
                              });
        case 1:
            if (arrayEMailAddress_.empty()) return kMRVVCardNoEmail;
            // Addresses go in uncleaned, so kMRVVCardFaxCleaned cannot result for this target.
            return addRecords(arrayEMailAddress_, data->emailLimit(), data->deviceEmailAddrs(),
                              false, outCount, tooMany, [&](const std::string& address) {
                                  return createEmailRecordWithName_emailAddress(name, address);
                              });
        default:
            return kMRVVCardUnknownTarget;
    }
}

std::uint32_t VCard::import_inImportTo_outRecordData_outImportedNumb(const std::string& path,
                                                                     std::uint32_t importTo,
                                                                     Datas* data,
                                                                     std::uint32_t* outCount) {
    if (outCount == nullptr || data == nullptr || path.empty()) {
        MRV_LOG_ERROR("invalid parameter");
        return kMRVVCardNotEnded;
    }
    // The object may be used again, and an FN left from an earlier card would outrank the N of a
    // card that has no FN.
    nstrName_.reset();
    nstrFName_.reset();
    nstrOrg_.reset();
    nstrNote_.reset();
    arrayFaxNumber_.clear();
    arrayEMailAddress_.clear();
    std::uint32_t status = analyseVcardFile_fileEncoding_tagEncoding(path, MRVTextEncoding::UTF8,
                                                                     std::string("utf-8"));
    if (status == kMRVVCardRead) {
        std::uint8_t tooMany = 0;
        status = addDataTo_type_importedNumber_tooManyRecord(
            data, static_cast<std::int32_t>(importTo), outCount, &tooMany);
        // The records are already in the data set at this point; the alert reports the cut and
        // does not decide it.
        if (tooMany != 0) {
            // Has to pick the same limit as the record step. The last branch means target 2 alone,
            // since an unknown target returns before tooMany can be set.
            mrvRunLimitOverCutAlert(importTo == 0   ? data->faxLimit()
                                    : importTo == 1 ? data->emailLimit()
                                                    : data->myFaxLimit());
        }
    }
    // After an import the array accessors therefore give empty lists, while the name, ORG and NOTE
    // fields keep the card's values.
    arrayFaxNumber_.clear();
    arrayEMailAddress_.clear();
    return status;
}
