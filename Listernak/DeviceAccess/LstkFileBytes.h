// Whole-file reads and replacements of the library's file formats (PC-fax files, CSV).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Common/MRVAtomicFileWrite.h"
#include "platform/cf/CFRuntime.h"

namespace Lstk {

// The POSIX path a path string holds; logs the line under the code and gives none when it
// cannot be converted.
std::optional<std::string> PathText(CFStringRef path, const char* badPathLine, int logCode);

// The file's bytes, read in pieces of 256; POSIXException when it cannot be opened or read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// The rest of an open file's bytes; POSIXException when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(int fd);

// Replaces the file through a temporary file beside the resolved target (a link stays a link);
// on failure logs "<function>: write failed. (errno %d)" under the code and answers
// LSTKERR_FILE_IO, the old file untouched.
std::uint32_t ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                               const char* function, int logCode,
                               mfp::FileAccess access = mfp::FileAccess::Keep);

}  // namespace Lstk
