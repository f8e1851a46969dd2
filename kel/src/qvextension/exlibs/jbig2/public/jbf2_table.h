#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_io.h"

// A Huffman table: one of the standard tables B.1 to B.15 (types 0 to 14, shared and never
// freed) or one built at run time (type 15).
struct JBF2Table;

inline constexpr std::int32_t jbf2_table_built = 15;

struct JBF2TableLine {
    std::int32_t range_low;  // HTLOW - 1 for the lower range line, HTHIGH for the upper one
    std::uint32_t code;
    std::uint8_t prefix_length;
    std::uint8_t range_length;
    std::uint32_t oob;
};

JBF2Table* jbf2_table_new(JBF2Error* owner) noexcept;
void jbf2_table_free(JBF2Table* table) noexcept;
// n lines for a built table, new lines zeroed.
void jbf2_table_resize(JBF2Table* table, std::uint32_t n) noexcept;
// Standard table B.(n + 1) for n from 0 to 14; null otherwise.
const JBF2Table* jbf2_table_get_standard(std::uint32_t n) noexcept;

// One value; an OOB line sets *oob and gives 0. A code that matches no line records error 7.
std::int32_t jbf2_table_decode(const JBF2Table* table, JBF2Error* owner, bool* oob,
                               JBF2Io* io) noexcept;
// A table segment's data.
void jbf2_table_read_user_defined(JBF2Table* table, JBF2Io* io) noexcept;
// A text region's symbol-ID table for count symbols.
void jbf2_table_read_symbol_id(JBF2Table* table, std::uint32_t count, JBF2Io* io) noexcept;
// Codes of max(1, ceil(log2 count)) bits giving the symbol numbers 0 to count - 1.
void jbf2_table_assign_symbol_code(JBF2Table* table, std::uint32_t count) noexcept;

std::int32_t jbf2_table_low(const JBF2Table* table) noexcept;
std::int32_t jbf2_table_high(const JBF2Table* table) noexcept;
std::uint32_t jbf2_table_length(const JBF2Table* table) noexcept;
// Line i, or a zeroed line outside the table.
JBF2TableLine jbf2_table_get_nth(const JBF2Table* table, std::uint32_t i) noexcept;
// 15 without table.
std::int32_t jbf2_table_type(const JBF2Table* table) noexcept;
bool jbf2_table_has_oob(const JBF2Table* table) noexcept;

// Counts from the stream that size working storage are refused above this (error 8).
inline constexpr std::uint32_t jbf2_max_stream_count = std::uint32_t{1} << 24;
