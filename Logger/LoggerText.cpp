// Time-stamp and path forms of the logger, and text from raw bytes.
#include <cstdio>

#include "Logger/Logger.h"
#include "Logger/LoggerState.h"
#include "platform/text/Utf8Append.h"

namespace {

// All seven numbers are passed on every call; snprintf ignores the arguments its format does not
// use, which lets the shorter forms share this function.
std::string printed(const char* format, int a, int b, int c, int d = 0, int e = 0, int f = 0,
                    int g = 0) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f, g);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The last path component's range, trailing slashes ignored.
struct LastComponent {
    // Half-open range: for "/a/b.log/" begin is 3 and end is 8, which leaves out the trailing
    // slash.
    std::size_t begin;
    std::size_t end;
};

LastComponent lastComponent(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    // The search starts inside the trimmed part, so a trailing slash is not taken for the
    // separator. For "/" alone begin equals end, an empty component.
    const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return {begin, end};
}

// Position of the extension dot in the last component, or npos. A leading dot names a hidden
// file, not an extension.
std::size_t extensionDot(const std::string& path) {
    const LastComponent c = lastComponent(path);
    if (c.end <= c.begin) return std::string::npos;
    const std::size_t dot = path.rfind('.', c.end - 1);
    // The middle test rejects a leading dot and also a dot in an earlier folder: in "a.d/scan" the
    // dot is at 1 and the component begins at 4. The last test rejects a name that ends in a dot.
    if (dot == std::string::npos || dot <= c.begin || dot + 1 >= c.end) return std::string::npos;
    return dot;
}

// The lead byte sets n, the number of continuation bytes, and the first payload bits. 0xC0 and
// 0xC1 are refused as leads because they could only begin overlong two-byte forms, so n == 1 needs
// no range test later.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // i + n is the index of the last continuation byte; a sequence cut off by the end of the
        // text is invalid.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // E2 82 AC builds 0x2, 0x82, then 0x20AC, which passes. Refused are values that fit a
        // shorter form, UTF-16 surrogates and values above 0x10FFFF.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

std::optional<std::string> fromUtf16(const std::uint8_t* p, std::size_t length, bool bigEndian) {
    std::string out;
    // An odd last byte is dropped, since it cannot form a unit.
    const std::size_t units = length / 2;
    for (std::size_t i = 0; i < units; ++i) {
        auto unit = [&](std::size_t k) -> std::uint32_t {
            return bigEndian ? (p[2 * k] << 8) | p[2 * k + 1] : p[2 * k] | (p[2 * k + 1] << 8);
        };
        std::uint32_t u = unit(i);
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units) return std::nullopt;
            const std::uint32_t low = unit(i + 1);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i
            // consumes the low half.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
        platform::text::appendUtf8(out, u);
    }
    return out;
}

}  // namespace

std::string formatLogTimeStamp(const platform::LocalTime& t) {
    return printed("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                   t.second, t.millisecond);
}

std::string formatLogFileDate(const platform::LocalTime& t) {
    return printed("%04d%02d%02d", t.year, t.month, t.day);
}

std::string formatRawFolderDate(const platform::LocalTime& t) {
    return printed("%04d_%02d_%02d", t.year, t.month, t.day);
}

std::string formatRawFileTime(const platform::LocalTime& t) {
    return printed("%02d_%02d_%02d_%03d", t.hour, t.minute, t.second, t.millisecond);
}

// Trailing slashes go in both cases: "/a/X.app/" gives "/a/X", and "/a/X/" gives "/a/X".
std::string pathWithoutExtension(const std::string& path) {
    const std::size_t dot = extensionDot(path);
    if (dot == std::string::npos) {
        const LastComponent c = lastComponent(path);
        return path.substr(0, c.end);
    }
    return path.substr(0, dot);
}

std::string pathExtension(const std::string& path) {
    const std::size_t dot = extensionDot(path);
    if (dot == std::string::npos) return {};
    return path.substr(dot + 1, lastComponent(path).end - dot - 1);
}

std::string appendPathComponent(const std::string& folder, const std::string& component) {
    // The size test keeps the root "/" whole. An empty folder gets no slash, so the result is the
    // bare component.
    std::string out = folder;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(component);
    return out;
}

std::optional<std::string> toNSString(const void* bytes, std::size_t length,
                                      LogStringEncoding encoding) {
    // No input gives nullopt, while input that starts with a zero byte or unit gives an empty
    // string.
    if (bytes == nullptr || length == 0) return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    switch (encoding) {
        case LogStringEncoding::UTF8: {
            std::string_view text(reinterpret_cast<const char*>(p), length);
            // Cut before the check, so bytes behind the first zero cannot make the text invalid.
            text = text.substr(0, text.find('\0'));
            if (!validUtf8(text)) return std::nullopt;
            return std::string(text);
        }
        case LogStringEncoding::ISOLatin1: {
            std::string out;
            // Latin-1 byte values equal their code points, so this branch cannot fail: 0xE9
            // becomes U+00E9, two bytes in UTF-8.
            for (std::size_t i = 0; i < length && p[i] != 0; ++i)
                platform::text::appendUtf8(out, p[i]);
            return out;
        }
        case LogStringEncoding::UTF16LE:
            return fromUtf16(p, length, false);
        case LogStringEncoding::UTF16BE:
            return fromUtf16(p, length, true);
    }
    return std::nullopt;
}
