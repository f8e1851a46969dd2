// Code points of UTF-8 text, for the character checks of the validators.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// None for malformed UTF-8.
std::optional<std::vector<char32_t>> mrvCodePoints(std::string_view text);
