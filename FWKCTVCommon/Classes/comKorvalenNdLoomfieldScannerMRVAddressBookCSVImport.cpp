// The import half: the whole file decoded as UTF-8, split at LF (CR LF first turned into LF),
// each complete row split into fields and turned into a record, or dropped.
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookCSV.h"
#include "Logger/Logger.h"
#include "platform/text/Text.h"

using CSV = comKorvalenNdLoomfieldScannerMRVAddressBookCSV;
using StringUtility = comKorvalenNdLoomfieldScannerMRVStringUtility;
using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

namespace {

constexpr std::uint32_t kBadArgument = 0x20000006;
constexpr std::uint32_t kFileError = 0x20000102;

constexpr std::uint64_t kNameBytes = 32, kFaxBytes = 50, kMailBytes = 64, kIndexKeyBytes = 20;
constexpr std::uint64_t kCompanyUnits = 64, kMemoUnits = 254;

// Debug lines of the import carry no function name.
void debugLine(std::string_view text) {
    ::writeLogBody(kLogCategoryLowLevel, kLogLevelDebug, LogBodyTag::Plain, "", __LINE__, text);
}

void splitRow(std::string_view row, std::vector<std::string>& fields) {
    std::size_t used = 0;
    auto next = [&]() -> std::string& {
        if (used == fields.size()) fields.emplace_back();
        std::string& field = fields[used++];
        field.clear();
        return field;
    };
    std::string* field = &next();
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '"') {
            if (i + 1 < row.size() && row[i + 1] == '"') {
                field->push_back('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ',' && !quoted) {
            field = &next();
        } else {
            field->push_back(c);
        }
    }
    fields.resize(used);
}

// What each kind makes of its fields.
struct RowKind {
    std::size_t fieldCount;
    const char* badRowFormat;
    bool logsLimit;
};

template <class T, class Fill>
std::uint32_t importRows(const std::optional<std::string>& path, std::uint32_t* outCount,
                         std::uint32_t limit, std::uint8_t* tooMany,
                         std::vector<std::shared_ptr<T>>* out, const RowKind& kind, Fill fill) {
    *outCount = 0;
    const auto bytes =
        comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine().dataWithContentsOfFile(*path);
    if (!bytes) {
        MRV_LOG_ERROR("import failed.");
        return kFileError;
    }
    if (bytes->empty()) {
        debugLine("imported file is empty");
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!platform::text::isValidUtf8(text)) {
        MRV_LOG_ERROR("import failed.");
        return kFileError;
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (int row = 0;; ++row) {
        const std::size_t lf = text.find('\n', start);
        // The piece after the last line end is never read.
        if (lf == std::string_view::npos) break;
        std::size_t end = lf;
        if (end > start && text[end - 1] == '\r') --end;
        splitRow(text.substr(start, end - start), fields);
        start = lf + 1;
        if (fields.size() != kind.fieldCount) {
            MRV_LOG_ERRORF(kind.badRowFormat, row);
            continue;
        }
        auto record = fill(fields, row);
        if (!record) continue;
        if (*outCount >= limit) {
            *tooMany = 1;
            if (kind.logsLimit) MRV_LOG_ERROR("too many record, invalid record number to add");
            return 0;
        }
        out->push_back(std::move(record));
        ++*outCount;
    }
    return 0;
}

bool argumentsMissing(const std::optional<std::string>& path, const void* outCount,
                      const void* tooMany, const void* out) {
    return !path || outCount == nullptr || tooMany == nullptr || out == nullptr;
}

}  // namespace

std::vector<std::string> CSV::columOfRowRecord(std::string_view row) {
    std::vector<std::string> fields;
    splitRow(row, fields);
    return fields;
}

std::string CSV::validString_validLen(const Text& text, std::uint64_t byteLimit) {
    if (!text || text->empty()) return {};
    if (text->size() <= byteLimit) return *text;
    auto cut = StringUtility::stringByLimitString_numberOfUtf8ByteMaxLength(*text, byteLimit);
    if (!cut) {
        MRV_LOG_ERRORF("validString: inStr is invalid: %s", text->c_str());
        return {};
    }
    return std::move(*cut);
}

std::string CSV::validStringWithLen_validLen(const Text& text, std::uint64_t unitLimit) {
    if (!text || text->empty()) return {};
    if (platform::text::utf16Length(*text) <= unitLimit) return *text;
    // Characters past the first code point beyond the limit go in any case: cut there first,
    // so that the removal below runs over at most the limit's length.
    std::size_t units = 0, at = 0;
    while (at < text->size() && units <= unitLimit) {
        const auto lead = static_cast<unsigned char>((*text)[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        at += length;
    }
    std::optional<std::string> cut = text->substr(0, std::min(at, text->size()));
    while (cut && platform::text::utf16Length(*cut) > unitLimit) {
        if (platform::text::utf16Length(*cut) < 2) return {};
        cut = StringUtility::stringByRemoveLastRealChar(*cut);
    }
    if (!cut) {
        MRV_LOG_ERRORF("validStringWithLen: inStr is invalid: %s", text->c_str());
        return {};
    }
    return std::move(*cut);
}

bool CSV::isAcceptableFaxAddress(const Text& text) {
    return text && !text->empty() && Record::validateFaxNumber(text);
}

bool CSV::isAcceptableEMailAddress(const Text& text) {
    return text && !text->empty() &&
           Record::validateMailAddress_isIncludedInvalidChar(text, nullptr);
}

std::uint32_t CSV::fax_Import_outNumb_withLimit_tooManyRecord_outRecord(const Text& path,
                                                                        std::uint32_t* outCount,
                                                                        std::uint32_t limit,
                                                                        std::uint8_t* tooMany,
                                                                        List<Fax>* out) const {
    if (argumentsMissing(path, outCount, tooMany, out)) {
        MRV_LOG_FATAL("invalid parameters");
        return kBadArgument;
    }
    return importRows(path, outCount, limit, tooMany, out,
                      {3, "invalid fax information in row %d", true},
                      [](const std::vector<std::string>& f, int) -> std::shared_ptr<Fax> {
                          std::string name = validString_validLen(f[1], kNameBytes);
                          if (name.empty() || !isAcceptableFaxAddress(f[2])) return nullptr;
                          std::string fax = validString_validLen(f[2], kFaxBytes);
                          if (fax.empty()) return nullptr;
                          auto record = Fax::create();
                          record->setNumber(platform::text::intValue(f[0]));
                          record->setName(std::move(name));
                          record->setFaxNumber(std::move(fax));
                          return record;
                      });
}

std::uint32_t CSV::email_Import_outNumb_withLimit_tooManyRecord_outRecord(const Text& path,
                                                                          std::uint32_t* outCount,
                                                                          std::uint32_t limit,
                                                                          std::uint8_t* tooMany,
                                                                          List<Email>* out) const {
    if (argumentsMissing(path, outCount, tooMany, out)) {
        MRV_LOG_FATAL("invalid parameters");
        return kBadArgument;
    }
    return importRows(path, outCount, limit, tooMany, out,
                      {3, "invalid email information in row %d", true},
                      [](const std::vector<std::string>& f, int) -> std::shared_ptr<Email> {
                          std::string name = validString_validLen(f[1], kNameBytes);
                          if (name.empty() || !isAcceptableEMailAddress(f[2])) return nullptr;
                          std::string mail = validString_validLen(f[2], kMailBytes);
                          if (mail.empty()) return nullptr;
                          auto record = Email::create();
                          record->setNumber(platform::text::intValue(f[0]));
                          record->setName(std::move(name));
                          record->setMailAddress(std::move(mail));
                          return record;
                      });
}

std::uint32_t CSV::pcFax_Import_outNumb_withLimit_tooManyRecord_outRecord(const Text& path,
                                                                          std::uint32_t* outCount,
                                                                          std::uint32_t limit,
                                                                          std::uint8_t* tooMany,
                                                                          List<MyFax>* out) const {
    if (argumentsMissing(path, outCount, tooMany, out)) return kBadArgument;
    return importRows(path, outCount, limit, tooMany, out,
                      {4, "invalid pcfax information in row %d", false},
                      [](const std::vector<std::string>& f, int) -> std::shared_ptr<MyFax> {
                          std::string name = validString_validLen(f[0], kNameBytes);
                          if (name.empty() || !isAcceptableFaxAddress(f[1])) return nullptr;
                          std::string fax = validString_validLen(f[1], kFaxBytes);
                          if (fax.empty()) return nullptr;
                          auto record = MyFax::create();
                          record->setName(std::move(name));
                          record->setFaxNumber(std::move(fax));
                          record->setCompany(validStringWithLen_validLen(f[2], kCompanyUnits));
                          record->setMemo(validStringWithLen_validLen(f[3], kMemoUnits));
                          return record;
                      });
}

std::uint32_t CSV::contact_Import_outNumb_withLimit_tooManyRecord_outRecord(
    const Text& path, std::uint32_t* outCount, std::uint32_t limit, std::uint8_t* tooMany,
    List<Contact>* out) const {
    if (argumentsMissing(path, outCount, tooMany, out)) {
        MRV_LOG_FATAL("invalid parameters");
        return kBadArgument;
    }
    return importRows(path, outCount, limit, tooMany, out,
                      {7, "invalid contact information in row %d", true},
                      [](const std::vector<std::string>& f, int row) -> std::shared_ptr<Contact> {
                          if (platform::text::intValue(f[0]) != 0) {
                              MRV_LOG_ERRORF("invalid contact flag value in row %d", row);
                              return nullptr;
                          }
                          std::string name = validString_validLen(f[2], kNameBytes);
                          if (name.empty()) return nullptr;
                          std::string indexKey = validString_validLen(f[3], kIndexKeyBytes);
                          if (indexKey.empty()) return nullptr;
                          if (!f[5].empty() && !isAcceptableEMailAddress(f[5])) {
                              MRV_LOG_ERROR("email is not correct with format");
                              return nullptr;
                          }
                          if (!f[6].empty() && !isAcceptableFaxAddress(f[6])) return nullptr;
                          std::string mail = validString_validLen(f[5], kMailBytes);
                          std::string fax = validString_validLen(f[6], kFaxBytes);
                          if (mail.empty() && fax.empty()) return nullptr;
                          auto record = Contact::create();
                          record->setNumber(platform::text::intValue(f[1]));
                          record->setName(std::move(name));
                          record->setIndexKey(std::move(indexKey));
                          record->setFavorite(platform::text::boolValue(f[4]));
                          record->setMailAddress(std::move(mail));
                          record->setFaxNumber(std::move(fax));
                          return record;
                      });
}
