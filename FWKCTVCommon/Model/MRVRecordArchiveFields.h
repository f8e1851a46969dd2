// Bounded reading of record fields from an archive that any program may have written: a value
// of the wrong type or a text longer than any record holds refuses the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/KeyedArchive.h"
#include "platform/text/Date.h"

// Far above what a device or PC-fax field holds, far below what would hurt.
inline constexpr std::size_t kMaxArchivedTextBytes = 64 * 1024;
// Members and member numbers of one group: no kind numbers more records than this.
inline constexpr std::size_t kMaxArchivedMembers = 500;
// Records in one archive: every kind's limit together, with room to spare.
inline constexpr std::size_t kMaxArchivedRecords = 4096;

// Absent keys leave `out` absent; false for a present value that is not fit.
bool mrvDecodeText(platform::archive::KeyedUnarchiver& coder, std::string_view key,
                   std::optional<std::string>& out);
bool mrvDecodeBytes(platform::archive::KeyedUnarchiver& coder, std::string_view key,
                    std::optional<std::vector<std::uint8_t>>& out);
bool mrvDecodeDate(platform::archive::KeyedUnarchiver& coder, std::string_view key,
                   std::optional<platform::text::Date>& out);
