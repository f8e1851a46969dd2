/*
 * Converts text between UTF-16 units and single bytes or UTF-8, keeping within the destination's
 * capacity. The UTF-8 direction rests on two strict helpers that return nothing for malformed
 * input. Their callers shorten the input by one byte or unit and try again, so a character cut by
 * a limit disappears whole. The forms returning a string fill a buffer of the full capacity
 * through the array form, then trim it at the first 0.
 */
#include "Listernak/DeviceAccess/UniCharText.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace Lstk {
namespace {

// The code points of valid UTF-8 (no surrogates, no overlong forms); none otherwise.
std::optional<std::vector<char32_t>> DecodeUTF8(std::string_view bytes) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // A continuation byte (0x80 to 0xBF) also gets length 2 here; the next test rejects it.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // 0xC0 and 0xC1 could start only overlong forms, and leads above 0xF4 only values past
        // 0x10FFFF. The size test keeps the loop below from reading past the end.
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || bytes.size() - i < length) {
            return std::nullopt;
        }
        // The shift leaves the lead's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. E6
        // 97 A5 starts as 6, becomes 0x197 and then 0x65E5.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = point << 6 | (next & 0x3F);
        }
        // Indexed by length, the smallest value that needs that many bytes. E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong.
        static constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kLowest[length] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000)) {
            return std::nullopt;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// The units as UTF-8; none when a surrogate is unpaired.
std::optional<std::string> EncodeUTF8(const UniChar* units, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t point = units[i];
        // The bound on i + 1 makes a pair split by count look unpaired, which UTF8FromUniChar
        // relies on to drop pairs whole. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and
        // ++i consumes the second unit.
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            point = 0x10000 + ((point - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (point >= 0xD800 && point < 0xE000) {
            return std::nullopt;
        }
        if (point < 0x80) {
            text += static_cast<char>(point);
        } else if (point < 0x800) {
            text += static_cast<char>(0xC0 | point >> 6);
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            text += static_cast<char>(0xE0 | point >> 12);
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | point >> 18);
            text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return text;
}

}  // namespace

std::size_t UniCharLength(const UniChar* text) {
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

void UniCharFromASCII(UniChar* destination, std::string_view source, std::size_t capacity) {
    std::size_t count = 0;
    for (; count + 1 < capacity && count < source.size() && source[count] != 0; ++count) {
        // Going through unsigned char keeps 0xE9 as 0x00E9; a signed char would extend to 0xFFE9.
        destination[count] = static_cast<unsigned char>(source[count]);
    }
    destination[count] = 0;
}

void ASCIIFromUniChar(char* destination, const UniChar* source, std::size_t capacity) {
    std::size_t count = 0;
    for (; count + 1 < capacity && source[count] != 0; ++count) {
        destination[count] = static_cast<char>(source[count] & 0xFF);
    }
    destination[count] = 0;
}

std::string ASCIIFromUniChar(const UniChar* source, std::size_t capacity) {
    std::string text(capacity, '\0');
    ASCIIFromUniChar(text.data(), source, capacity);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

void UniCharFromUTF8(UniChar* destination, std::string_view source, std::size_t capacity) {
    std::string_view bytes = source.substr(0, std::min(source.size(), capacity - 1));
    // Without a 0 byte, find returns npos and min keeps the whole text.
    bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    // The loop below ends at the latest with empty text, which decodes to no characters. A
    // malformed byte therefore drops everything after it as well.
    std::optional<std::vector<char32_t>> points;
    while (!(points = DecodeUTF8(bytes))) bytes.remove_suffix(1);
    std::size_t count = 0;
    for (const char32_t point : *points) {
        const std::size_t units = point >= 0x10000 ? 2 : 1;
        if (count + units + 1 > capacity) break;
        if (units == 2) {
            // For 0x1F600 the offset is 0xF600: its upper ten bits 0x3D give D83D, its lower ten
            // 0x200 give DE00.
            destination[count++] = static_cast<UniChar>(0xD800 + ((point - 0x10000) >> 10));
            destination[count++] = static_cast<UniChar>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            destination[count++] = static_cast<UniChar>(point);
        }
    }
    destination[count] = 0;
}

void UTF8FromUniChar(char* destination, const UniChar* source, std::size_t size) {
    // The count is unsigned, so the loop must leave at 0 before another decrement could wrap. For
    // "a" and a surrogate pair with size 4, three units need 6 bytes, two end in half a pair, and
    // one fits.
    for (std::size_t units = UniCharLength(source);; --units) {
        const std::optional<std::string> text = EncodeUTF8(source, units);
        if (text && text->size() + 1 <= size) {
            std::copy(text->begin(), text->end(), destination);
            destination[text->size()] = 0;
            return;
        }
        if (units == 0) break;
    }
    destination[0] = 0;
}

std::string UTF8FromUniChar(const UniChar* source, std::size_t size) {
    std::string text(size, '\0');
    UTF8FromUniChar(text.data(), source, size);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

}  // namespace Lstk
