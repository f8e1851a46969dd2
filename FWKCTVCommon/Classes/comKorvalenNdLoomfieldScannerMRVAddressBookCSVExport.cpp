// The export half: one row per record, built in memory and written in one piece.
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookCSV.h"
#include "Logger/Logger.h"

using CSV = comKorvalenNdLoomfieldScannerMRVAddressBookCSV;

namespace {

// The import half defines the same two codes for itself, so a change here has to be made there and
// in the header's description too.
constexpr std::uint32_t kBadArgument = 0x20000006;
constexpr std::uint32_t kFileError = 0x20000102;

// Between double quotes, inner ones doubled, when the text holds a comma or a double quote.
// Fax numbers get the same rule: those from a device or a PC-fax file are never validated, and
// an unquoted comma would split the row on import.
void appendField(const std::optional<std::string>& value, std::string& row) {
    // A missing value and an empty one both become an empty field, so the file does not keep the
    // difference.
    const std::string_view text = value ? std::string_view(*value) : std::string_view();
    if (text.find_first_of(",\"") == std::string_view::npos) {
        row.append(text);
        return;
    }
    row.push_back('"');
    row.append(CSV::encoderStringCSVField(text));
    row.push_back('"');
}

// Digits and a minus sign never need quoting, so numbers bypass appendField.
void appendNumber(std::int64_t value, std::string& row) { row.append(std::to_string(value)); }

// Shared by the four exports. `row` appends only the fields and their commas; the row end is added
// here. An empty list is no error and gives an empty file.
template <class T, class Row>
std::uint32_t exportRows(const std::optional<std::string>& path,
                         const std::vector<std::shared_ptr<T>>* records, Row row,
                         std::string_view rowEnd) {
    // Tested before any file work, so a bad call leaves the disk untouched.
    if (!path || records == nullptr) return kBadArgument;
    std::string text;
    for (const auto& record : *records) {
        // A null entry writes no row and does not change the result.
        if (!record) continue;
        row(*record, text);
        text.append(rowEnd);
    }
    const comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine utilities;
    // The folder has to be there before the write. The outcome of this call is not looked at; the
    // checks below decide the result.
    utilities.createFolderIfNotExist(*path);
    if (!utilities.writeToFileWithData_withData(
            *path, std::vector<std::uint8_t>(text.begin(), text.end()))) {
        MRV_LOG_ERROR("writeToFileWithData failed.");
        return kFileError;
    }
    // Even after a write reported as good, the file must be found on disk, else the caller gets
    // the same code as for a failed write.
    if (!utilities.isFileExist(*path)) {
        MRV_LOG_ERROR("write failed.");
        return kFileError;
    }
    return 0;
}

}  // namespace

// Adds no surrounding quotes, which are appendField's part: a"b becomes a""b here and "a""b" in
// the file.
std::string CSV::encoderStringCSVField(std::string_view text) {
    std::string out;
    // Leaves room for two doubled quotes before the string has to grow.
    out.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    return out;
}

std::uint32_t CSV::fax_Export_withRecord(const Text& path, const List<Fax>* records) const {
    return exportRows(
        path, records,
        [](const Fax& r, std::string& row) {
            appendNumber(r.number(), row);
            row.push_back(',');
            appendField(r.name(), row);
            row.push_back(',');
            appendField(r.faxNumber(), row);
        },
        "\r\n");
}

std::uint32_t CSV::email_Export_withRecord(const Text& path, const List<Email>* records) const {
    return exportRows(
        path, records,
        [](const Email& r, std::string& row) {
            appendNumber(r.number(), row);
            row.push_back(',');
            appendField(r.name(), row);
            row.push_back(',');
            appendField(r.mailAddress(), row);
        },
        "\r\n");
}

// PC-fax rows have no number column: the name comes first, and the import counts on these four
// fields in this order.
std::uint32_t CSV::pcFax_Export_withRecord(const Text& path, const List<MyFax>* records) const {
    return exportRows(
        path, records,
        [](const MyFax& r, std::string& row) {
            appendField(r.name(), row);
            row.push_back(',');
            appendField(r.faxNumber(), row);
            row.push_back(',');
            appendField(r.company(), row);
            row.push_back(',');
            appendField(r.memo(), row);
        },
        "\r\n");
}

std::uint32_t CSV::contact_Export_withRecord(const Text& path, const List<Contact>* records) const {
    return exportRows(
        path, records,
        [](const Contact& r, std::string& row) {
            // The import drops a contact row whose first field does not read as 0, so this
            // constant must stay.
            row.append("0,");
            appendNumber(r.number(), row);
            row.push_back(',');
            appendField(r.name(), row);
            row.push_back(',');
            appendField(r.indexKey(), row);
            // The flag brings the commas on both of its sides, so none is pushed before or after
            // it.
            row.append(r.isFavorite() ? ",1," : ",0,");
            appendField(r.mailAddress(), row);
            row.push_back(',');
            appendField(r.faxNumber(), row);
        },
        "\n");
}
