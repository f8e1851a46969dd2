/*
 * Measures, cuts and copies UTF-8 text one code point at a time. A single decoder feeds a shared
 * walk, and each public function passes it a callback that adds up widths, units or bytes and can
 * stop the walk. The cutting functions remember the end of the last character that fitted, so
 * their result never ends inside a sequence.
 */
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"

#include <optional>

namespace trav {
namespace {

// One code point from the front of `text`; a malformed sequence gives U+FFFD for one byte.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// Needs a non-empty text, since the first byte is read at once. E6 BC A2 gives 6, then 0x1BC, then
// 0x6F22, with length 3.
Decoded decodeOne(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms; this is why the
    // check below needs no two-byte case.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    if (text.size() < length) return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Refuses values that a shorter sequence could hold, surrogates, and values above U+10FFFF.
    // Length 1 lets decoding resume at the very next byte.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {0xFFFD, 1};
    return {value, length};
}

std::size_t unitsOf(char32_t codePoint) { return codePoint >= 0x10000 ? 2 : 1; }

// Calls f with the decoded character and its byte offset until f answers false. Every decoded
// length is at least 1, so the walk ends.
template <class F>
void forEachCodePoint(std::string_view text, F&& f) {
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decodeOne(text.substr(at));
        if (!f(d, at)) return;
        at += d.length;
    }
}

}  // namespace

int GetStringLength(std::string_view text) {
    int width = 0;
    forEachCodePoint(text, [&](const Decoded& d, std::size_t) {
        width += d.codePoint < 0x80 ? 1 : 2 * static_cast<int>(unitsOf(d.codePoint));
        return true;
    });
    return width;
}

std::string GetShortenString(std::string_view text, int limit) {
    int width = 0;
    std::size_t end = 0;
    forEachCodePoint(text, [&](const Decoded& d, std::size_t at) {
        width += d.codePoint < 0x80 ? 1 : 2 * static_cast<int>(unitsOf(d.codePoint));
        // The end still points behind the previous character here, so the one that passes the
        // limit is left out whole.
        if (width > limit) return false;
        end = at + d.length;
        return true;
    });
    return std::string(text.substr(0, end));
}

int GetUTF8StringLength(std::string_view utf8) {
    int width = 0;
    bool malformed = false;
    forEachCodePoint(utf8, [&](const Decoded& d, std::size_t at) {
        // U+FFFD can stand in the text itself as EF BF BD or come from a decoding error; only the
        // bytes tell the two apart.
        if (d.codePoint == 0xFFFD && utf8.substr(at, 3) != "\xEF\xBF\xBD") {
            malformed = true;
            return false;
        }
        // A supplementary character is two units, each above 255.
        width += d.codePoint < 256 ? 1 : 2 * static_cast<int>(unitsOf(d.codePoint));
        return true;
    });
    return malformed ? 0 : width;
}

std::string TruncateToCharacters(std::string_view text, std::size_t units) {
    std::size_t used = 0, end = 0;
    forEachCodePoint(text, [&](const Decoded& d, std::size_t at) {
        used += unitsOf(d.codePoint);
        if (used > units) return false;
        end = at + d.length;
        return true;
    });
    return std::string(text.substr(0, end));
}

std::string TruncateToBytes(std::string_view text, std::size_t bytes) {
    std::size_t end = 0;
    forEachCodePoint(text, [&](const Decoded& d, std::size_t at) {
        // With a limit of 255, a two-byte character at offset 254 would end at 256, so the text is
        // cut at 254.
        if (at + d.length > bytes) return false;
        end = at + d.length;
        return true;
    });
    return std::string(text.substr(0, end));
}

int RemoveAllSpaces(std::string_view text, UniChar* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return 0;
    std::size_t count = 0;
    forEachCodePoint(text, [&](const Decoded& d, std::size_t) {
        if (d.codePoint == U' ') return true;
        // One unit stays free for the closing zero, and a surrogate pair goes in whole or not at
        // all.
        if (count + unitsOf(d.codePoint) > capacity - 1) return false;
        if (d.codePoint >= 0x10000) {
            // For U+1F600 the rest is 0xF600, which gives the units 0xD83D and 0xDE00.
            const char32_t v = d.codePoint - 0x10000;
            out[count++] = static_cast<UniChar>(0xD800 + (v >> 10));
            out[count++] = static_cast<UniChar>(0xDC00 + (v & 0x3FF));
        } else {
            out[count++] = static_cast<UniChar>(d.codePoint);
        }
        return true;
    });
    out[count] = 0;
    return static_cast<int>(count);
}

}  // namespace trav
