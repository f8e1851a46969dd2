// The PC-fax address file: a run of 16-bit little-endian units, texts ended by tags. The reader
// walks a cursor over the bytes; the writer builds the whole file in memory and replaces the
// file in one step.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/LSTKDataSet.h"

namespace Lstk {

enum GADTag : std::uint16_t {
    kGADTagMyFax = 1,
    kGADTagMyFaxGroup = 2,
    kGADTagEndOfField = 3,
    kGADTagEndOfRecord = 4,
};

// Log codes of the PC-fax file operations.
enum GADLogCode : int {
    kLogGADProgress = 0x40014,  // GADFILE, TRACE
    kLogGADDebug = 0x40064,     // GADFILE, DEBUG
    kLogGADFailure = 0x400A0,   // GADFILE, INFO
    kLogGADSevere = 0x400C8,    // GADFILE, SEVERE
};

inline constexpr char kGADHeader[] = "KORVALEN_AIO_ADDRESS_BOOK_1000";

// Appends the file's entries and groups to the set under its limits; 0, LSTKERR_FILE_FORMAT
// (bad header, unknown tag) or LSTKERR_FILE_IO (the file cannot be read). A damaged record ends
// the reading with 0 and the records before it; *complete (when given) then receives false, so
// that a writer does not put back only the part before it.
std::uint32_t GADFileRead(const std::string& path, LSTKDATA& set, bool* complete = nullptr);
// The same over bytes in memory.
std::uint32_t GADReadBytes(std::span<const std::uint8_t> bytes, LSTKDATA& set,
                           bool* complete = nullptr);

// Replaces the file with the set's entries and groups; 0 or LSTKERR_FILE_IO, which leaves the
// old file as it was.
std::uint32_t GADFileWrite(const std::string& path, const LSTKDATA& set);
// The file's bytes. The units 3 and 4 cannot stand in a text and are left out of it.
std::vector<std::uint8_t> GADWriteBytes(const LSTKDATA& set);

}  // namespace Lstk
