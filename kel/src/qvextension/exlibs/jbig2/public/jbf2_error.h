#pragma once

#include <cstdint>

// The error context every object of one decoder reports into: 0, or the first error recorded.
using JBF2Error = std::int32_t;

enum : std::int32_t {
    JBF2_ERROR_FATAL = 1,
    JBF2_ERROR_CANNOT_PUTBACK = 2,
    JBF2_ERROR_UNKNOWN_OPERATOR = 3,
    JBF2_ERROR_UNKNOWN_MMR_MODE = 4,
    JBF2_ERROR_MMR_LACKS_EOF = 5,
    JBF2_ERROR_NOT_JBIG2 = 6,
    JBF2_ERROR_BAD_TABLE = 7,
    JBF2_ERROR_OUT_OF_MEMORY = 8,
    JBF2_ERROR_UNKNOWN_PAGE_HEIGHT = 9,
    JBF2_ERROR_INVALID_DEPTH = 10,
    JBF2_ERROR_UNKNOWN_SEGMENT_TYPE = 11,
    JBF2_ERROR_BAD_REFERENCE_COUNT = 12,
    JBF2_ERROR_INVALID_REFERENCE = 13,
    JBF2_ERROR_NOT_IMPLEMENTED = 14,
    JBF2_ERROR_UNKNOWN_EXTENSION = 15,
    JBF2_ERROR_UNEXPECTED_EOF = 16,
    JBF2_ERROR_PAGE_NOT_FOUND = 17,
    JBF2_ERROR_SEGMENT_NOT_FOUND = 18,
    JBF2_ERROR_REFERENCE_NOT_FOUND = 19,
    JBF2_ERROR_SYMBOL_NOT_FOUND = 20,
    JBF2_ERROR_PATTERN_NOT_FOUND = 21,
    JBF2_ERROR_BITMAP_OVERRUN = 22,
    JBF2_ERROR_TOO_MANY_EXPORT_FLAGS = 23,
};

void jbf2_error_init(JBF2Error* context) noexcept;
// 1 (fatal) when there is no context.
std::int32_t jbf2_error_get(const JBF2Error* context) noexcept;
// Records n only while no error is recorded: the first error wins.
void jbf2_error_set(JBF2Error* context, std::int32_t n) noexcept;
// The recorded error's text; null for 0 and for numbers without text.
const char* jbf2_error_string(const JBF2Error* context) noexcept;
