// Base64 (standard alphabet, "=" padding) through the crypto library's base64 filter. The
// encoder writes a line break after every 64 characters and after the last line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MacUtilities {

// ((n + 2) / 3) * 4 + 1: the characters without their line breaks, and a terminator.
std::size_t Base64EncodeLength(std::size_t n);
// What Base64Encode writes for n bytes, line breaks included.
std::size_t Base64EncodedSize(std::size_t n);
// Encodes n bytes into dst; the characters written, or 0 (dst untouched) when capacity cannot
// hold them all or the filter fails.
std::size_t Base64Encode(char* dst, std::size_t capacity, const std::uint8_t* src, std::size_t n);

// ((count + 3) / 4) * 3 + 1, count being the leading run of alphabet characters.
std::size_t Base64DecodeLength(const char* text, std::size_t length);
// Decodes the leading run of alphabet characters into dst, which holds at least
// Base64DecodeLength(text, length) bytes; the bytes written.
std::size_t Base64Decode(std::uint8_t* dst, const char* text, std::size_t length);

}  // namespace MacUtilities
