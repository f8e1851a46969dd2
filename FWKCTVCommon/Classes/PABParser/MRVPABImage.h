// Field access shared by the device record packers: big-endian numbers and fixed-width UTF-8
// text fields inside a packer's own image. Every access is bounded by the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mrv_pab {

using Text = std::optional<std::string>;

std::uint16_t getBig16(std::span<const std::uint8_t> image, std::size_t offset);
void putBig16(std::span<std::uint8_t> image, std::size_t offset, std::int32_t value);

// The longest prefix of the text (up to its first NUL) that is at most `limit` bytes and ends
// on a whole UTF-8 character; a name is never left as invalid UTF-8 by the cut.
std::size_t utf8PrefixLength(std::string_view text, std::size_t limit);

// Writes at most `capacity` bytes of the text at `offset`; an absent or empty text writes
// nothing and the rest of the field keeps what it holds.
void writeText(std::span<std::uint8_t> image, std::size_t offset, std::size_t capacity,
               const Text& text);
// The field's first `capacity` bytes up to the first zero, as UTF-8; none when not UTF-8.
Text readText(std::span<const std::uint8_t> image, std::size_t offset, std::size_t capacity);

// Copies the first min(size, image size) bytes of data into a zeroed image.
void loadImage(std::span<std::uint8_t> image, std::span<const std::uint8_t> data);

}  // namespace mrv_pab
