// Comma-separated files of fax numbers, e-mail addresses and PC-fax entries, one byte per
// character. The reader walks a cursor over the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/LSTKDataSet.h"

namespace Lstk {

enum CSVKind : std::int32_t { kCSVFax = 0, kCSVEMail = 1, kCSVMyFax = 2 };

inline constexpr int kLogImportDebug = 0x20064;    // IMPORT, DEBUG
inline constexpr int kLogImportFailure = 0x200A0;  // IMPORT, INFO
inline constexpr std::size_t kCSVFieldKept = 1024;

class CSVReader {
public:
    explicit CSVReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // One field, at most 1024 of its bytes kept; rowEnded tells whether its row ends with it.
    void ReadField(std::string& field, bool& rowEnded);
    bool AtEnd() const { return position_ >= bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Appends the rows of the kind that pass the content checks, up to the kind's limit (then an
// alert); a row that cannot be parsed ends the import.
void CSVImportBytes(std::span<const std::uint8_t> bytes, CSVKind kind, LSTKDATA& data);

// The file's bytes: one row per record of the kind, ended by CR LF; nothing for other kinds.
std::vector<std::uint8_t> CSVExportBytes(std::int32_t kind, const LSTKDATA& data);

}  // namespace Lstk
