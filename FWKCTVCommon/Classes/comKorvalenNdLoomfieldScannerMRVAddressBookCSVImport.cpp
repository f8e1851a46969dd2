// The import half: the whole file decoded as UTF-8, split at LF (CR LF first turned into LF),
// each complete row split into fields and turned into a record, or dropped.
#include <cstring>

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

// Limits in UTF-8 bytes: a 32-byte name holds 32 ASCII letters but only ten characters of three
// bytes each.
constexpr std::uint64_t kNameBytes = 32, kFaxBytes = 50, kMailBytes = 64, kIndexKeyBytes = 20;
// Limits in UTF-16 units, where a character of four UTF-8 bytes counts as two.
constexpr std::uint64_t kCompanyUnits = 64, kMemoUnits = 254;

// Debug lines of the import carry no function name.
void debugLine(std::string_view text) {
    ::writeLogBody(kLogCategoryLowLevel, kLogLevelDebug, LogBodyTag::Plain, "", __LINE__, text);
}

using Text = std::optional<std::string>;
using Fields = std::vector<Text>;

// The fields of a row into `fields`, whose texts keep their storage from row to row.
void splitRow(std::string_view row, Fields& fields) {
    // Counts the fields of this row; slots from `used` on are left over from an earlier, longer
    // row.
    std::size_t used = 0;
    // Hands out the next slot, emptied. Adding a slot can move the vector's elements, so the
    // reference is taken after the growth and `field` is replaced by each result. Slots are
    // created holding a string, which is why the code further down may dereference a field without
    // a test.
    auto next = [&]() -> std::string& {
        if (used == fields.size()) fields.emplace_back(std::string());
        std::string& field = *fields[used++];
        field.clear();
        return field;
    };
    // The first field is opened before anything is read, so an empty row gives one empty field. In
    // the same way a comma at the row's end opens a last, empty field.
    std::string* field = &next();
    bool quoted = false;
    const std::size_t n = row.size();
    for (std::size_t i = 0; i < n;) {
        // The plain run up to the next comma or quote goes in one piece.
        std::size_t j = i;
        while (j < n && row[j] != ',' && row[j] != '"') ++j;
        // Working on bytes is sound because a comma or quote byte never occurs inside a multi-byte
        // UTF-8 character.
        field->append(row.data() + i, j - i);
        if (j == n) break;
        if (row[j] == '"') {
            // The pair is tested before the single quote, in and out of quoted mode. In """x" the
            // first two quotes give a literal one, the third turns quoted mode on and the last
            // turns it off, which leaves "x.
            if (j + 1 < n && row[j + 1] == '"') {
                field->push_back('"');
                ++j;
            } else {
                // Quotes may switch the mode in mid-field: ab"c,d"e,f keeps its first comma and
                // gives abc,de and f.
                quoted = !quoted;
            }
        } else if (quoted) {
            field->push_back(',');
        } else {
            field = &next();
        }
        i = j + 1;
    }
    // Cuts off the leftover slots, so that size() is this row's own field count, which importRows
    // compares with the expected one.
    fields.resize(used);
}

// The field itself when it fits the limit, else its cut, kept in `cut`: most fields fit, and
// then the record's setter makes the only copy.
const Text& fitBytes(const Text& field, std::uint64_t limit, Text& cut) {
    // The result refers either to the row's field or to `cut`, so the caller must keep both alive
    // until the record's setter has run.
    if (field->size() <= limit) return field;
    cut = CSV::validString_validLen(field, limit);
    return cut;
}

const Text& fitUnits(const Text& field, std::uint64_t limit, Text& cut) {
    // Compares bytes with a limit in units as a quick test: UTF-8 text never has fewer bytes than
    // UTF-16 units, so what fits in bytes fits in units. Longer text gets the exact count in the
    // call below.
    if (field->size() <= limit) return field;
    cut = CSV::validStringWithLen_validLen(field, limit);
    return cut;
}

// Whole files go through here: the ASCII start is checked eight bytes at a time, the rest from
// its first non-ASCII byte (a character start) by the full check.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        // Copied rather than read through a cast pointer, since the text need not be aligned for a
        // 64-bit read.
        std::memcpy(&word, text.data() + i, 8);
        // The mask picks the top bit of each of the eight bytes; one that is set means a non-ASCII
        // byte. The loop below then finds its exact place and also covers a tail shorter than
        // eight bytes.
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i == text.size() || platform::text::isValidUtf8(text.substr(i));
}

// What each kind makes of its fields.
struct RowKind {
    // A row must have exactly this many fields; with more or fewer it is dropped.
    std::size_t fieldCount;
    // Gets the row index as its one argument, so it needs a single %d.
    const char* badRowFormat;
    // Governs only the log line; *tooMany is set at the limit for each kind.
    bool logsLimit;
};

// Shared by the four imports, which must have passed argumentsMissing first, as the pointers are
// used here untested. `fill` turns the fields of a row into a record or returns null to drop the
// row; dropped rows do not count towards the limit.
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
    // The whole file is checked before the first row, so a bad byte near its end still means that
    // nothing is added.
    if (!isUtf8(text)) {
        MRV_LOG_ERROR("import failed.");
        return kFileError;
    }
    // Kept outside the loop so that its strings are reused from row to row.
    Fields fields;
    std::size_t start = 0;
    // Counts from 0 and includes dropped rows, so the logged number is the row's place in the
    // file.
    for (int row = 0;; ++row) {
        const std::size_t lf = text.find('\n', start);
        // The piece after the last line end is never read.
        if (lf == std::string_view::npos) break;
        std::size_t end = lf;
        // The first test keeps an empty row from looking at the byte before it, which belongs to
        // the previous row or lies before the text.
        if (end > start && text[end - 1] == '\r') --end;
        splitRow(text.substr(start, end - start), fields);
        start = lf + 1;
        // An empty line ends here too: it splits into one field, and each kind wants at least
        // three.
        if (fields.size() != kind.fieldCount) {
            MRV_LOG_ERRORF(kind.badRowFormat, row);
            continue;
        }
        auto record = fill(fields, row);
        if (!record) continue;
        // Tested after `fill`, so only a usable record can exceed the limit: with a limit of 2 and
        // two good rows, a bad third row leaves *tooMany alone, while a good one sets it.
        if (*outCount >= limit) {
            *tooMany = 1;
            if (kind.logsLimit) MRV_LOG_ERROR("too many record, invalid record number to add");
            // The records added so far stay in the array.
            return 0;
        }
        out->push_back(std::move(record));
        ++*outCount;
    }
    return 0;
}

// Untyped pointers let one test serve the four list types.
bool argumentsMissing(const std::optional<std::string>& path, const void* outCount,
                      const void* tooMany, const void* out) {
    return !path || outCount == nullptr || tooMany == nullptr || out == nullptr;
}

}  // namespace

// Runs the same splitter as the import, so the result has at least one element, even for an empty
// row.
std::vector<std::string> CSV::columOfRowRecord(std::string_view row) {
    Fields fields;
    splitRow(row, fields);
    std::vector<std::string> texts;
    for (auto& field : fields) texts.push_back(std::move(*field));
    return texts;
}

std::string CSV::validString_validLen(const Text& text, std::uint64_t byteLimit) {
    if (!text || text->empty()) return {};
    if (text->size() <= byteLimit) return *text;
    // The cut may end below the limit: twelve characters of three bytes are 36 bytes, and a limit
    // of 32 leaves ten of them, 30 bytes.
    auto cut = StringUtility::stringByLimitString_numberOfUtf8ByteMaxLength(*text, byteLimit);
    if (!cut) {
        // The "" returned after this looks to the importers like an empty field, so a required one
        // drops its row.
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
    // Stops one code point past the limit, not at it. With 63 letters, then e and a combining
    // accent, and a limit of 64, the accent is still taken in (65 units), so the removal below
    // drops e and accent together. A cut at 64 would leave a bare e.
    while (at < text->size() && units <= unitLimit) {
        const auto lead = static_cast<unsigned char>((*text)[at]);
        // The lead byte gives the character's length, which relies on valid UTF-8.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        at += length;
    }
    std::optional<std::string> cut = text->substr(0, std::min(at, text->size()));
    while (cut && platform::text::utf16Length(*cut) > unitLimit) {
        // Only a limit of 0 gets here: a text under two units that is still too long. The answer
        // is then "".
        if (platform::text::utf16Length(*cut) < 2) return {};
        cut = StringUtility::stringByRemoveLastRealChar(*cut);
    }
    if (!cut) {
        MRV_LOG_ERRORF("validStringWithLen: inStr is invalid: %s", text->c_str());
        return {};
    }
    return std::move(*cut);
}

// Absent and empty text fail before the record's own check. Contacts may lack a fax number, so
// their import tests for an empty field before calling this.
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
                      [](const Fields& f, int) -> std::shared_ptr<Fax> {
                          Text nameCut, faxCut;
                          const Text& name = fitBytes(f[1], kNameBytes, nameCut);
                          // The number is validated at full length and cut afterwards, so a bad
                          // character beyond byte 50 still drops the row.
                          if (name->empty() || !isAcceptableFaxAddress(f[2])) return nullptr;
                          const Text& fax = fitBytes(f[2], kFaxBytes, faxCut);
                          // Needed after the check above because the cut itself can come back
                          // empty.
                          if (fax->empty()) return nullptr;
                          auto record = Fax::create();
                          record->setNumber(platform::text::intValue(*f[0]));
                          record->setName(name);
                          record->setFaxNumber(fax);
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
                      [](const Fields& f, int) -> std::shared_ptr<Email> {
                          Text nameCut, mailCut;
                          const Text& name = fitBytes(f[1], kNameBytes, nameCut);
                          // As with fax numbers, the whole address is validated before it is cut
                          // to its byte limit.
                          if (name->empty() || !isAcceptableEMailAddress(f[2])) return nullptr;
                          const Text& mail = fitBytes(f[2], kMailBytes, mailCut);
                          if (mail->empty()) return nullptr;
                          auto record = Email::create();
                          record->setNumber(platform::text::intValue(*f[0]));
                          record->setName(name);
                          record->setMailAddress(mail);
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
                      [](const Fields& f, int) -> std::shared_ptr<MyFax> {
                          Text nameCut, faxCut, companyCut, memoCut;
                          const Text& name = fitBytes(f[0], kNameBytes, nameCut);
                          if (name->empty() || !isAcceptableFaxAddress(f[1])) return nullptr;
                          const Text& fax = fitBytes(f[1], kFaxBytes, faxCut);
                          if (fax->empty()) return nullptr;
                          auto record = MyFax::create();
                          record->setName(name);
                          record->setFaxNumber(fax);
                          // Company and memo may be empty and never drop the row. Their limits
                          // count UTF-16 units, unlike those of name and number.
                          record->setCompany(fitUnits(f[2], kCompanyUnits, companyCut));
                          record->setMemo(fitUnits(f[3], kMemoUnits, memoCut));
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
                      [](const Fields& f, int row) -> std::shared_ptr<Contact> {
                          // Field 0 is the constant the export writes as 0, not the contact's
                          // number, which is in field 1.
                          if (platform::text::intValue(*f[0]) != 0) {
                              MRV_LOG_ERRORF("invalid contact flag value in row %d", row);
                              return nullptr;
                          }
                          // Unlike the other kinds, contacts build their own strings, which are
                          // then moved into the record.
                          std::string name = validString_validLen(f[2], kNameBytes);
                          if (name.empty()) return nullptr;
                          std::string indexKey = validString_validLen(f[3], kIndexKeyBytes);
                          if (indexKey.empty()) return nullptr;
                          // Mail and fax may each be empty, but one that is filled in must be
                          // valid, or the whole row goes.
                          if (!f[5]->empty() && !isAcceptableEMailAddress(f[5])) {
                              MRV_LOG_ERROR("email is not correct with format");
                              return nullptr;
                          }
                          if (!f[6]->empty() && !isAcceptableFaxAddress(f[6])) return nullptr;
                          std::string mail = validString_validLen(f[5], kMailBytes);
                          std::string fax = validString_validLen(f[6], kFaxBytes);
                          // At least one of the two must remain after the cuts: a row ending in ,,
                          // is dropped, one ending in ,,555 is kept.
                          if (mail.empty() && fax.empty()) return nullptr;
                          auto record = Contact::create();
                          record->setNumber(platform::text::intValue(*f[1]));
                          record->setName(std::move(name));
                          record->setIndexKey(std::move(indexKey));
                          record->setFavorite(platform::text::boolValue(*f[4]));
                          record->setMailAddress(std::move(mail));
                          record->setFaxNumber(std::move(fax));
                          return record;
                      });
}
