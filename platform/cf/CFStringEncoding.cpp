// Conversions between UTF-16 units and UTF-8, UTF-16 (both orders), ASCII and Latin-1.
#include <cstring>

#include "platform/cf/CFStringObject.h"

namespace cfimpl {

namespace {

// High units span 0xD800 to 0xDBFF and low units 0xDC00 to 0xDFFF, 1024 values each, so either
// half of a pair carries ten bits.
bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The caller must pass at most 0x10FFFF, because a larger value would push the first unit out of
// the high surrogate range. utf16FromUtf8 checks this before it calls.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // Taking off 0x10000 leaves 20 bits, the upper ten for the high unit and the lower ten for
        // the low one. U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// One character starting at units[i]: its code point (nothing for a lone surrogate) and width.
struct Character {
    char32_t code;
    // When this is set, code still holds the raw surrogate value, so test the flag before using
    // code.
    bool lone;
    // Counted in UTF-16 units, 1 or 2. Loops over a text advance by it, which keeps them from
    // landing in the middle of a pair.
    std::size_t width;
};

// Needs i to be below units.size(), as the first read is not checked.
Character characterAt(std::u16string_view units, std::size_t i) {
    const char16_t u = units[i];
    // The bound on i + 1 is tested before that unit is read, so a high surrogate at the very end
    // comes out as lone with width 1.
    if (isHighSurrogate(u) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
        return {0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00),
                false, 2};
    }
    return {u, isHighSurrogate(u) || isLowSurrogate(u), 1};
}

// The limits are the largest values that fit in 7, 11 and 16 payload bits.
int utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes as many bytes as utf8Length gives, up to four, so out needs room for that many. U+20AC
// takes the three-byte case and becomes E2 82 AC.
void putUtf8(char32_t c, UInt8* out) {
    switch (utf8Length(c)) {
        case 1:
            out[0] = static_cast<UInt8>(c);
            break;
        case 2:
            out[0] = static_cast<UInt8>(0xC0 | (c >> 6));
            out[1] = static_cast<UInt8>(0x80 | (c & 0x3F));
            break;
        case 3:
            out[0] = static_cast<UInt8>(0xE0 | (c >> 12));
            out[1] = static_cast<UInt8>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<UInt8>(0x80 | (c & 0x3F));
            break;
        default:
            out[0] = static_cast<UInt8>(0xF0 | (c >> 18));
            out[1] = static_cast<UInt8>(0x80 | ((c >> 12) & 0x3F));
            out[2] = static_cast<UInt8>(0x80 | ((c >> 6) & 0x3F));
            out[3] = static_cast<UInt8>(0x80 | (c & 0x3F));
    }
}

// Surrogates are not checked for pairing here, so lone ones pass into the result. The bigEndian
// argument is only the fallback when a mark may be honoured and is present.
std::optional<std::u16string> decodeUtf16(std::string_view bytes, bool bigEndian,
                                          bool honourByteOrderMark) {
    // The loop below reads two bytes at a time, and an even size keeps its at + 1 inside the view.
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::size_t at = 0;
    if (honourByteOrderMark && bytes.size() >= 2) {
        // Plain char may be signed, and then 0xFE would compare as a negative number without the
        // cast.
        const auto b0 = static_cast<UInt8>(bytes[0]), b1 = static_cast<UInt8>(bytes[1]);
        if (b0 == 0xFE && b1 == 0xFF) {
            bigEndian = true;
            at = 2;
        } else if (b0 == 0xFF && b1 == 0xFE) {
            bigEndian = false;
            at = 2;
        }
    }
    std::u16string out;
    out.reserve((bytes.size() - at) / 2);
    for (; at < bytes.size(); at += 2) {
        const auto hi = static_cast<UInt8>(bytes[bigEndian ? at : at + 1]);
        const auto lo = static_cast<UInt8>(bytes[bigEndian ? at + 1 : at]);
        out.push_back(static_cast<char16_t>((hi << 8) | lo));
    }
    return out;
}

// The bytes of one character in the encoding; 0 when it has none there.
int encodeCharacter(const Character& ch, std::u16string_view units, std::size_t i,
                    CFStringEncoding encoding, UInt8 bytes[4]) {
    // A result of 0 makes encode substitute the loss byte or stop, so a character that can be
    // encoded must return at least 1.
    switch (encoding) {
        case kCFStringEncodingUTF8:
            if (ch.lone) return 0;
            putUtf8(ch.code, bytes);
            return utf8Length(ch.code);
        case kCFStringEncodingASCII:
            if (ch.lone || ch.code > 0x7F) return 0;
            bytes[0] = static_cast<UInt8>(ch.code);
            return 1;
        case kCFStringEncodingISOLatin1:
            if (ch.lone || ch.code > 0xFF) return 0;
            bytes[0] = static_cast<UInt8>(ch.code);
            return 1;
        default: {  // the UTF-16 forms copy the units, lone surrogates included
            // Anything but the big-endian constant is written low byte first, so encode has to
            // replace plain UTF-16 by an explicit order before it calls.
            const bool big = encoding == kCFStringEncodingUTF16BE;
            for (std::size_t k = 0; k < ch.width; ++k) {
                const char16_t u = units[i + k];
                bytes[2 * k + (big ? 0 : 1)] = static_cast<UInt8>(u >> 8);
                bytes[2 * k + (big ? 1 : 0)] = static_cast<UInt8>(u & 0xFF);
            }
            return static_cast<int>(2 * ch.width);
        }
    }
}

}  // namespace

std::optional<std::u16string> utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // UTF-8 never has fewer bytes than the text has UTF-16 units, since four bytes make two units
    // and shorter forms make one. This reservation is therefore enough.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<UInt8>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra;
        char32_t c;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII. Leaving them out here is why the
        // overlong test below has no two-byte case.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
        } else {
            return std::nullopt;
        }
        // The lead byte counts among the remaining bytes, so they must outnumber extra. For E2 82
        // at the end, 2 <= 2 refuses the text before a read past it.
        if (text.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto t = static_cast<UInt8>(text[i + k]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (t & 0x3F);
        }
        const bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
        // F4 90 80 80 passes the lead byte test but yields 0x110000, and ED A0 80 yields the
        // surrogate 0xD800. Both are refused here.
        if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        appendUtf16(out, c);
        i += extra + 1;
    }
    return out;
}

std::string utf8FromUtf16Lossy(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Character ch = characterAt(text, i);
        const char32_t code = ch.lone ? 0xFFFD : ch.code;
        UInt8 bytes[4];
        putUtf8(code, bytes);
        out.append(reinterpret_cast<const char*>(bytes), utf8Length(code));
        i += ch.width;
    }
    return out;
}

// encode relies on this check, because encodeCharacter would write an unknown encoding as UTF-16
// in its default case.
bool isSupportedEncoding(CFStringEncoding encoding) {
    switch (encoding) {
        case kCFStringEncodingUTF8:
        case kCFStringEncodingUTF16:
        case kCFStringEncodingUTF16BE:
        case kCFStringEncodingUTF16LE:
        case kCFStringEncodingASCII:
        case kCFStringEncodingISOLatin1:
            return true;
        default:
            return false;
    }
}

std::optional<std::u16string> decode(std::string_view bytes, CFStringEncoding encoding,
                                     bool isExternalRepresentation) {
    switch (encoding) {
        case kCFStringEncodingUTF8:
            // In an external representation a UTF-8 byte-order mark is no part of the text.
            if (isExternalRepresentation && bytes.size() >= 3 &&
                std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) {
                bytes.remove_prefix(3);
            }
            return utf16FromUtf8(bytes);
        case kCFStringEncodingASCII: {
            // Where char is signed, byte 0x80 widens to 0xFF80 instead of 0x0080. Both exceed
            // 0x7F, so the loop refuses it either way.
            std::u16string out(bytes.begin(), bytes.end());
            for (char16_t u : out) {
                if (u > 0x7F) return std::nullopt;
            }
            return out;
        }
        case kCFStringEncodingISOLatin1: {
            std::u16string out;
            out.reserve(bytes.size());
            // The cast keeps 0xE9 as U+00E9, where a signed char would widen to 0xFFE9.
            for (char b : bytes) out.push_back(static_cast<UInt8>(b));
            return out;
        }
        case kCFStringEncodingUTF16:
            // Without a mark, external bytes are big endian and internal ones in host order.
            return decodeUtf16(bytes,
                               isExternalRepresentation || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__,
                               true);
        case kCFStringEncodingUTF16BE:
            // With the order named by the encoding, a leading mark is not looked for and stays in
            // the text as U+FEFF.
            return decodeUtf16(bytes, true, false);
        case kCFStringEncodingUTF16LE:
            return decodeUtf16(bytes, false, false);
        default:
            return std::nullopt;
    }
}

// Stopping early is no error: the counts tell how far it got. With a null out, maxBytes is
// ignored, so a first call can measure the buffer for a second.
EncodeResult encode(std::u16string_view units, CFStringEncoding encoding, UInt8 lossByte,
                    bool isExternalRepresentation, UInt8* out, CFIndex maxBytes) {
    EncodeResult result;
    if (!isSupportedEncoding(encoding)) return result;
    if (encoding == kCFStringEncodingUTF16 && isExternalRepresentation) {
        if (out != nullptr && maxBytes < 2) return result;
        if (out != nullptr) {
            const char16_t mark = 0xFEFF;
            std::memcpy(out, &mark, 2);  // host order, as the units that follow
        }
        result.bytesUsed = 2;
    }
    // Plain UTF-16 becomes the host's order here, which keeps the units in step with the mark
    // copied above.
    const CFStringEncoding unitEncoding =
        encoding == kCFStringEncodingUTF16
            ? CFStringEncoding{__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? kCFStringEncodingUTF16LE
                                                                         : kCFStringEncodingUTF16BE}
            : encoding;
    for (std::size_t i = 0; i < units.size();) {
        const Character ch = characterAt(units, i);
        UInt8 bytes[4];
        int n = encodeCharacter(ch, units, i, unitEncoding, bytes);
        if (n == 0) {
            if (lossByte == 0) break;
            // One loss byte stands for the whole character, so a surrogate pair adds one byte but
            // two converted units.
            bytes[0] = lossByte;
            n = 1;
        }
        if (out != nullptr) {
            // The limit is tested for the whole character, so a sequence is never cut. With three
            // bytes left, a four-byte character writes nothing and ends the loop.
            if (result.bytesUsed + n > maxBytes) break;
            std::memcpy(out + result.bytesUsed, bytes, static_cast<std::size_t>(n));
        }
        result.bytesUsed += n;
        result.unitsConverted += static_cast<CFIndex>(ch.width);
        i += ch.width;
    }
    return result;
}

}  // namespace cfimpl
