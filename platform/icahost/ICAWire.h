// Messages between the image-capture host and a module over a stream socket: a 4-byte
// big-endian length, then that many bytes of a binary property list holding a dictionary.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/plist/PlistValue.h"

namespace platform::icahost {

// Larger messages are refused: the peer is outside input.
inline constexpr std::size_t kMaxWireMessage = 16 * 1024 * 1024;

bool writeWireMessage(int fd, const PlistValue& message);
// Blocks for one whole message; none on end of stream, a short read, a length over the cap or
// bytes that are not a dictionary.
std::optional<PlistValue> readWireMessage(int fd);

// Field readers that accept only the expected type.
std::optional<std::int64_t> wireInteger(const PlistValue& message, std::string_view key);
const std::string* wireString(const PlistValue& message, std::string_view key);

}  // namespace platform::icahost
