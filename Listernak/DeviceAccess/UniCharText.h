// Conversions between the records' zero-terminated UTF-16 arrays, single-byte text and UTF-8.
// Every destination is terminated; its capacity counts the terminator and must be at least 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Listernak/Listernak.h"

namespace Lstk {

// Units before the terminating 0.
std::size_t UniCharLength(const UniChar* text);

// Bytes as code points 0 to 255 up to a 0 byte or capacity - 1 units.
void UniCharFromASCII(UniChar* destination, std::string_view source, std::size_t capacity);
// The low 8 bits of each unit up to a 0 unit or capacity - 1 bytes.
void ASCIIFromUniChar(char* destination, const UniChar* source, std::size_t capacity);
std::string ASCIIFromUniChar(const UniChar* source, std::size_t capacity);

// At most capacity - 1 source bytes, shortened until they are valid UTF-8 (a character cut by
// the limit goes whole), converted to at most capacity - 1 units.
void UniCharFromUTF8(UniChar* destination, std::string_view source, std::size_t capacity);
// The source as UTF-8, its last units dropped until the text and its terminator fit the size.
void UTF8FromUniChar(char* destination, const UniChar* source, std::size_t size);
std::string UTF8FromUniChar(const UniChar* source, std::size_t size);

}  // namespace Lstk
