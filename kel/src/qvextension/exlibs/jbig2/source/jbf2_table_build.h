#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_array.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_table.h"

// ceil(log2 n): the bits of a code for n symbols (0 for one symbol).
inline std::uint32_t jbf2_ceil_log2(std::uint64_t n) {
    std::uint32_t bits = 0;
    while (bits < 63 && (std::uint64_t{1} << bits) < n) {
        ++bits;
    }
    return bits;
}

// What a table selection value of a segment's flags names: a standard table, the next user
// table or nothing (error 7).
inline constexpr std::int8_t jbf2_select_user = -1;
inline constexpr std::int8_t jbf2_select_bad = -2;
// The table that choices[value] names; user tables are taken from user (JBF2Table pointers)
// at *next_user, which moves on. Null after recording error 7.
const JBF2Table* jbf2_table_select(JBF2Error* owner, std::uint32_t value,
                                   const std::int8_t* choices, const JBF2Array* user,
                                   std::uint32_t* next_user) noexcept;

// The longest prefix a table line may have.
inline constexpr std::uint32_t jbf2_table_max_prefix = 32;

// Canonical prefix codes in line order within each prefix length; false when a prefix is
// longer than 32 bits.
bool jbf2_table_assign_codes(JBF2TableLine* lines, std::uint32_t count) noexcept;
// Stable order by prefix length; false when the work area cannot be had.
bool jbf2_table_sort_lines(JBF2Error* owner, JBF2TableLine* lines, std::uint32_t count) noexcept;

// The standard tables as the standard lists them: PREFLEN, RANGELEN, RANGELOW per line.
struct JBF2StandardLine {
    std::uint8_t prefix_length;
    std::uint8_t range_length;
    std::int32_t range_low;
    bool lower;
    bool oob;
};

inline constexpr std::uint32_t jbf2_standard_table_count = 15;
inline constexpr std::uint32_t jbf2_standard_table_max_lines = 24;

struct JBF2StandardTable {
    std::int32_t high;
    std::uint32_t count;
    const JBF2StandardLine* lines;
};

extern const JBF2StandardTable jbf2_standard_tables[jbf2_standard_table_count];
