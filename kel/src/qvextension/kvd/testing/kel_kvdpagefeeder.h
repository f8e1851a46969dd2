#pragma once

#include <cstdint>
#include <span>

namespace kel {
class KEL_Header;
class KEL_WriteKVDOption;
class KEL_WriteKVDStorageImpl;
}  // namespace kel

namespace kel::testing {

// Moves one coded page and its optional thumbnail rows (raw, packed one row after another)
// through a KVD storage as the write operation's sink does: start the page, pass the data in
// blocks of the writer's input size, pull the output after every call, end the page.
bool feed_kvd_page(KEL_WriteKVDStorageImpl& storage, const KEL_Header& header,
                   const KEL_WriteKVDOption& option, std::span<const std::uint8_t> data,
                   const KEL_Header* thumbnail = nullptr,
                   std::span<const std::uint8_t> thumbnail_rows = {});

}  // namespace kel::testing
