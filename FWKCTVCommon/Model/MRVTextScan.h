// Code points of UTF-8 text, for the character checks of the validators.
#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// None for malformed UTF-8.
std::optional<std::vector<char32_t>> mrvCodePoints(std::string_view text);

// Whether the text is well-formed UTF-8 and every code point passes `allowed`: the answer of
// mrvCodePoints and a check of each point, without collecting them.
template <class Allowed>
bool mrvEveryCodePoint(std::string_view text, Allowed allowed) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !allowed(static_cast<char32_t>(c))) return false;
    }
    return true;
}
