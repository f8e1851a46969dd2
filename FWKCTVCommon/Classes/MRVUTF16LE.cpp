/*
 * Converts text between UTF-8 and UTF-16LE bytes, with a short path for ASCII in both directions.
 * Writing shares one template, whose flag decides at compile time whether U+0003 and U+0004 are
 * dropped; other characters go through decodeUTF8. Reading copies the leading ASCII run into a
 * presized string, then appends the remaining units one by one. Broken input does not stop either
 * direction: it turns into U+FFFD.
 */
#include "FWKCTVCommon/Classes/MRVUTF16LE.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/Utf8Append.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point from UTF-8 at `i`, advancing it; malformed sequences give U+FFFD and skip one
// byte.
char32_t decodeUTF8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // Bytes 0x80 to 0xC1 are continuations or could only start overlong forms, and those above
    // 0xF4 would pass U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) {
        ++i;
        return kReplacement;
    } else if (lead < 0xE0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead < 0xF0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    }
    // A sequence cut off by the end of the text skips only its lead, so E2 82 at the end gives two
    // replacements.
    if (i + extra >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Each continuation adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, values out of range and encoded surrogates. E0 80 80, for one, gives
    // 0, below the minimum 0x800.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

template <bool kDropSeparators>
void appendUTF16LE(std::string_view text, std::vector<std::uint8_t>& out) {
    // Two bytes per input byte is the upper bound: one byte gives at most one unit, four bytes
    // give two.
    out.reserve(out.size() + 2 * text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            // Checking single bytes is enough, since overlong spellings of 3 and 4 are refused by
            // decodeUTF8.
            if (kDropSeparators && (byte == 3 || byte == 4)) continue;
            out.push_back(byte);
            out.push_back(0);
            continue;
        }
        const char32_t cp = decodeUTF8(text, i);
        if (cp < 0x10000) {
            out.push_back(static_cast<std::uint8_t>(cp));
            out.push_back(static_cast<std::uint8_t>(cp >> 8));
        } else {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00, written as 3D D8 00 DE.
            const char32_t v = cp - 0x10000;
            const auto high = static_cast<std::uint16_t>(0xD800 + (v >> 10));
            const auto low = static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF));
            out.insert(out.end(),
                       {static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(high >> 8),
                        static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8)});
        }
    }
}

}  // namespace

void mrvAppendUTF16LEWithoutSeparators(std::string_view text, std::vector<std::uint8_t>& out) {
    appendUTF16LE<true>(text, out);
}

void mrvAppendUTF16LE(std::string_view text, std::vector<std::uint8_t>& out) {
    appendUTF16LE<false>(text, out);
}

void mrvAssignStringFromUTF16LE(std::span<const std::uint8_t> bytes, std::string& out) {
    // The halving drops a last odd byte.
    const std::size_t units = bytes.size() / 2;
    const std::uint8_t* p = bytes.data();
    // The leading ASCII run, the whole text as a rule, goes without a check per character.
    out.resize(units);
    char* ascii = out.data();
    std::size_t u = 0;
#if defined(__SSE2__)
    // Eight units a step while all eight are ASCII (high byte 0, low byte below 0x80).
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; u + 8 <= units; u += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * u));
        const __m128i ok = _mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128());
        // A block with any other unit is left whole to the loop below, which finds the exact end
        // of the run.
        if (_mm_movemask_epi8(ok) != 0xFFFF) break;
        // Writes eight characters, within the string because it was sized to the full unit count.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ascii + u), _mm_packus_epi16(v, v));
    }
#endif
    while (u < units && p[2 * u + 1] == 0 && p[2 * u] < 0x80) {
        ascii[u] = static_cast<char>(p[2 * u]);
        ++u;
    }
    // Cuts the string back to the ASCII run, so the rest can be appended.
    out.resize(u);
    for (; u < units; ++u) {
        const char32_t unit = static_cast<char32_t>(p[2 * u] | (p[2 * u + 1] << 8));
        if (unit < 0xD800 || unit > 0xDFFF) {
            platform::text::appendUtf8(out, unit);
        } else if (unit <= 0xDBFF && u + 1 < units) {
            const char32_t low = static_cast<char32_t>(p[2 * u + 2] | (p[2 * u + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                platform::text::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low half just used. After a high half without a partner there is no
                // skip, so the next unit is still read in its own right.
                ++u;
            } else {
                platform::text::appendUtf8(out, kReplacement);
            }
        } else {
            platform::text::appendUtf8(out, kReplacement);
        }
    }
}

std::string mrvStringFromUTF16LE(std::span<const std::uint8_t> bytes) {
    std::string out;
    mrvAssignStringFromUTF16LE(bytes, out);
    return out;
}

// An empty text, or one of separators alone, gives false. Bytes of longer UTF-8 sequences are 0x80
// or above and cannot be mistaken for separators.
bool mrvHasUnitBesidesSeparators(std::string_view text) {
    for (const char c : text) {
        if (c != '\x03' && c != '\x04') return true;
    }
    return false;
}
