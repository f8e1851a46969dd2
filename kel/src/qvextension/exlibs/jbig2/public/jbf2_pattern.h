#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

// A pattern dictionary: GRAYMAX + 1 patterns of HDPW x HDPH.
struct JBF2Pattern;

// Above 2^16 patterns (16 gray-scale planes) a dictionary is refused with error 8: a halftone
// shows one gray level per pattern, and 255 x 255 cells show at most 65,026 levels.
inline constexpr std::uint64_t jbf2_pattern_max_count = std::uint64_t{1} << 16;

JBF2Pattern* jbf2_pattern_new(JBF2Error* owner) noexcept;
void jbf2_pattern_free(JBF2Pattern* pattern) noexcept;
void jbf2_pattern_read(JBF2Pattern* pattern, std::uint32_t data_length, JBF2Io* io) noexcept;
std::uint32_t jbf2_pattern_count(const JBF2Pattern* pattern) noexcept;
// Null outside the dictionary.
JBF2Bitmap* jbf2_pattern_nth(const JBF2Pattern* pattern, std::uint32_t i) noexcept;
std::uint32_t jbf2_pattern_width(const JBF2Pattern* pattern) noexcept;
std::uint32_t jbf2_pattern_height(const JBF2Pattern* pattern) noexcept;
