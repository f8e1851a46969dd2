/*
 * Decodes UTF-8 text into code points, answering none rather than a partial list when a sequence
 * is malformed.
 */
#include "FWKCTVCommon/Model/MRVTextScan.h"

#include <unicode/utf8.h>

#include "platform/text/Text.h"

std::optional<std::vector<char32_t>> mrvCodePoints(std::string_view text) {
    if (!platform::text::isValidUtf8(text)) return std::nullopt;
    std::vector<char32_t> points;
    // A code point takes at least one byte, so the list never regrows: "é" is 2 bytes and 1 point.
    points.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return std::nullopt;
        points.push_back(static_cast<char32_t>(c));
    }
    return points;
}
