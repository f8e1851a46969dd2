#include "Listernak/DeviceAccess/LstkCSV.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace Lstk {
namespace {

enum class FieldState { Start, Unquoted, AfterQuote };

constexpr std::int64_t kMaxId = 0xFFFF;

// Bytes as units up to a zero byte, cut to leave room for the terminator.
template <std::size_t N>
void StoreText(UniChar (&text)[N], const std::string& bytes) {
    std::size_t kept = 0;
    for (const char byte : bytes) {
        if (byte == 0 || kept + 1 >= N) break;
        text[kept++] = static_cast<unsigned char>(byte);
    }
}

// A row in the record; the id field's value (0 for PC-fax rows) goes to `id`. The field
// buffers are kept from row to row.
struct ParsedRow {
    std::string fields[4];
    std::string rest;
    std::int64_t id = 0;
    tag_LSTK_FAX fax;
    tag_LSTK_EMAIL email;
    tag_LSTK_MYFAX myFax;
};

// The fields the kind needs; false when the row ends before the last of them, the rest of the
// row is read and dropped.
bool ReadFields(CSVReader& in, std::string* fields, std::size_t count, std::string& rest) {
    bool rowEnded = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (rowEnded) return false;
        in.ReadField(fields[i], rowEnded);
    }
    while (!rowEnded) in.ReadField(rest, rowEnded);
    return true;
}

// The C library's base-10 reading, leading blanks and a sign allowed, nothing after it.
bool ParseId(const std::string& field, std::int64_t& id) {
    if (field.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(field.c_str(), &end, 10);
    if (end == field.c_str() || *end != 0 || field.find('\0') != std::string::npos) return false;
    id = errno == ERANGE ? kMaxId + 1 : value;
    return true;
}

bool ReadRow(CSVReader& in, CSVKind kind, ParsedRow& row) {
    if (in.AtEnd()) return false;
    std::string* fields = row.fields;
    if (!ReadFields(in, fields, kind == kCSVMyFax ? 4 : 3, row.rest)) return false;
    if (kind == kCSVMyFax) {
        row.myFax = {};
        StoreText(row.myFax.name, fields[0]);
        StoreText(row.myFax.faxNumber, fields[1]);
        StoreText(row.myFax.company, fields[2]);
        StoreText(row.myFax.note, fields[3]);
        return true;
    }
    if (!ParseId(fields[0], row.id)) return false;
    const auto id = static_cast<std::uint16_t>(row.id);
    if (kind == kCSVFax) {
        row.fax = {};
        row.fax.id = id;
        StoreText(row.fax.name, fields[1]);
        StoreText(row.fax.faxNumber, fields[2]);
    } else {
        row.email = {};
        row.email.id = id;
        StoreText(row.email.name, fields[1]);
        StoreText(row.email.address, fields[2]);
    }
    return true;
}

// The characters a name and a number of each kind may hold, looked up once per import: the
// C library's tests give the same answer for every character while the locale stays.
struct CharacterSets {
    bool printable[256];
    bool fax[256];
    bool mail[256];
    CharacterSets() {
        for (int c = 0; c < 256; ++c) {
            printable[c] = std::isprint(c) != 0;
            fax[c] = (c >= '0' && c <= '9') || (c != 0 && std::strchr("#*-:=", c) != nullptr);
            mail[c] = std::isalnum(c) != 0 || (c != 0 && std::strchr("-.@_", c) != nullptr);
        }
    }
};

template <std::size_t N>
bool EveryUnit(const UniChar (&text)[N], const bool (&allowed)[256]) {
    if (text[0] == 0) return false;
    for (std::size_t i = 0; i < N && text[i] != 0; ++i) {
        if (text[i] > 255 || !allowed[text[i]]) return false;
    }
    return true;
}

// The content checks: a printable name and a number of the kind's characters; an id of a fax
// or e-mail row within 16 bits.
bool RowPasses(CSVKind kind, const ParsedRow& row, const CharacterSets& sets) {
    if (row.id < 0 || row.id > kMaxId) return false;
    switch (kind) {
        case kCSVFax:
            return EveryUnit(row.fax.name, sets.printable) &&
                   EveryUnit(row.fax.faxNumber, sets.fax);
        case kCSVEMail:
            return EveryUnit(row.email.name, sets.printable) &&
                   EveryUnit(row.email.address, sets.mail);
        case kCSVMyFax:
            return EveryUnit(row.myFax.name, sets.printable) &&
                   EveryUnit(row.myFax.faxNumber, sets.fax);
    }
    return false;
}

const char* KindName(CSVKind kind) {
    return kind == kCSVFax ? "FAX" : kind == kCSVEMail ? "EMAIL" : "MYFAX";
}

void ShowLimitAlert(std::int32_t limit) {
    const std::string message =
        FillInteger(LocalizedText("IDS_IMPFILE_WRN_LIMITOVERCUT (part 1)"), limit);
    const std::string informative = LocalizedText("IDS_IMPFILE_WRN_LIMITOVERCUT (part 2)");
    RunAlert(message.c_str(), informative.c_str(), false);
}

template <class Record>
bool AddRow(LSTKDATA& data, const Record& record) {
    if (data.Add(1, &record) != LSTKERR_LIMIT_OVER) return true;
    ShowLimitAlert(data.Limit<Record>());
    return false;
}

bool AddRow(CSVKind kind, LSTKDATA& data, const ParsedRow& row) {
    switch (kind) {
        case kCSVFax:
            return AddRow(data, row.fax);
        case kCSVEMail:
            return AddRow(data, row.email);
        case kCSVMyFax:
            return AddRow(data, row.myFax);
    }
    return false;
}

void WriteField(std::vector<std::uint8_t>& out, const std::string& field, bool last) {
    if (field.find_first_of("\r\n\",") == std::string::npos) {
        out.insert(out.end(), field.begin(), field.end());
    } else {
        out.push_back('"');
        for (const char byte : field) {
            if (byte == '"') out.push_back('"');
            out.push_back(static_cast<std::uint8_t>(byte));
        }
        out.push_back('"');
    }
    if (last) {
        out.push_back('\r');
        out.push_back('\n');
    } else {
        out.push_back(',');
    }
}

// The low 8 bits of each unit up to the terminator.
template <std::size_t N>
std::string Bytes(const UniChar (&text)[N]) {
    std::string bytes;
    for (std::size_t i = 0; i < N && text[i] != 0; ++i) bytes += static_cast<char>(text[i] & 0xFF);
    return bytes;
}

void WriteRow(std::vector<std::uint8_t>& out, const tag_LSTK_FAX& fax) {
    WriteField(out, std::to_string(fax.id), false);
    WriteField(out, Bytes(fax.name), false);
    WriteField(out, Bytes(fax.faxNumber), true);
}
void WriteRow(std::vector<std::uint8_t>& out, const tag_LSTK_EMAIL& email) {
    WriteField(out, std::to_string(email.id), false);
    WriteField(out, Bytes(email.name), false);
    WriteField(out, Bytes(email.address), true);
}
void WriteRow(std::vector<std::uint8_t>& out, const tag_LSTK_MYFAX& entry) {
    WriteField(out, Bytes(entry.name), false);
    WriteField(out, Bytes(entry.faxNumber), false);
    WriteField(out, Bytes(entry.company), false);
    WriteField(out, Bytes(entry.note), true);
}

template <class Record>
void WriteRows(std::vector<std::uint8_t>& out, const LSTKDATA& data) {
    for (const Record& record : data.Records<Record>()) WriteRow(out, record);
}

}  // namespace

// The state machine taken a run at a time: a quoted stretch up to its closing quote, an
// unquoted one up to a comma, CR or LF. A quote opens quoting only as a field's first byte or
// right after a closing quote.
void CSVReader::ReadField(std::string& field, bool& rowEnded) {
    field.clear();
    rowEnded = true;
    const std::uint8_t* p = bytes_.data();
    const std::size_t n = bytes_.size();
    auto keep = [&field, p](std::size_t from, std::size_t to) {
        const std::size_t room = kCSVFieldKept - std::min(field.size(), kCSVFieldKept);
        field.append(reinterpret_cast<const char*>(p) + from, std::min(to - from, room));
    };
    FieldState state = FieldState::Start;
    while (position_ < n) {
        if (state != FieldState::Unquoted && p[position_] == '"') {
            if (state == FieldState::AfterQuote) keep(position_, position_ + 1);
            const std::size_t from = position_ + 1;
            const void* quote = std::memchr(p + from, '"', n - from);
            const std::size_t end =
                quote != nullptr ? static_cast<const std::uint8_t*>(quote) - p : n;
            keep(from, end);
            position_ = std::min(end + 1, n);
            state = FieldState::AfterQuote;
            continue;
        }
        std::size_t end = position_;
        while (end < n && p[end] != ',' && p[end] != '\n' && p[end] != '\r') ++end;
        if (end > position_) {
            keep(position_, end);
            state = FieldState::Unquoted;
            position_ = end;
        }
        if (position_ == n) return;
        const std::uint8_t byte = p[position_++];
        if (byte == ',') {
            rowEnded = false;
        } else if (byte == '\r' && position_ < n && p[position_] == '\n') {
            ++position_;
        }
        return;
    }
}

void CSVImportBytes(std::span<const std::uint8_t> bytes, CSVKind kind, LSTKDATA& data) {
    CSVReader in(bytes);
    const CharacterSets sets;
    for (ParsedRow row; ReadRow(in, kind, row);) {
        if (kind == kCSVMyFax) row.myFax.timestamp = static_cast<std::int64_t>(std::time(nullptr));
        if (!RowPasses(kind, row, sets)) {
            LSTK_LOG(kLogImportDebug, "Lstk_Import: %s: bad entry. id %d\n", KindName(kind),
                     static_cast<int>(row.id));
            continue;
        }
        if (!AddRow(kind, data, row)) return;
    }
}

std::vector<std::uint8_t> CSVExportBytes(std::int32_t kind, const LSTKDATA& data) {
    std::vector<std::uint8_t> out;
    if (kind == kCSVFax) WriteRows<tag_LSTK_FAX>(out, data);
    if (kind == kCSVEMail) WriteRows<tag_LSTK_EMAIL>(out, data);
    if (kind == kCSVMyFax) WriteRows<tag_LSTK_MYFAX>(out, data);
    return out;
}

}  // namespace Lstk
