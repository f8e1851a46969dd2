/*
 * Holds the fifteen standard Huffman tables as constant data and turns the prefix lengths of any
 * table into codes and a decoding order. A standard table gives only lengths, range lengths and
 * low values; the codes follow from the lengths and the order of the lines. Both functions work in
 * place on the caller's array. The sort is stable, so lines of one length keep the order in which
 * their codes were given out.
 */
#include <algorithm>
#include <iterator>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_table_build.h"

namespace {

constexpr std::uint32_t max_prefix = jbf2_table_max_prefix;
// Above this many lines the order is made by counting, with a work area.
constexpr std::uint32_t insertion_limit = 64;

using L = JBF2StandardLine;

// A plain line, the lower and upper range lines (range length 32) and the OOB line.
constexpr L line(std::uint8_t p, std::uint8_t r, std::int32_t low) {
    return {p, r, low, false, false};
}
// The range length of 32 marks an open end. The lower flag tells the two directions apart: here
// low is the highest value and the range runs down from it.
constexpr L lower(std::uint8_t p, std::int32_t low) { return {p, 32, low, true, false}; }
constexpr L upper(std::uint8_t p, std::int32_t low) { return {p, 32, low, false, false}; }
constexpr L oob(std::uint8_t p) { return {p, 0, 0, false, true}; }

// Each line starts where the one before ends: 0 + 2^4 = 16, 16 + 2^8 = 272, 272 + 2^16 = 65808,
// from which the upper line goes on.
constexpr L b1[] = {line(1, 4, 0), line(2, 8, 16), line(3, 16, 272), upper(3, 65808)};
constexpr L b2[] = {line(1, 0, 0),  line(2, 0, 1), line(3, 0, 2), line(4, 3, 3),
                    line(5, 6, 11), upper(6, 75),  oob(6)};
// Lines stand in the standard's order, not by length, and that order decides the codes: the two
// 8-bit lines get 254 (from -256) and 255 (lower).
constexpr L b3[] = {line(8, 8, -256), line(1, 0, 0),  line(2, 0, 1), line(3, 0, 2), line(4, 3, 3),
                    line(5, 6, 11),   lower(8, -257), upper(7, 75),  oob(6)};
constexpr L b4[] = {line(1, 0, 1), line(2, 0, 2),  line(3, 0, 3),
                    line(4, 3, 4), line(5, 6, 12), upper(5, 76)};
constexpr L b5[] = {line(7, 8, -255), line(1, 0, 1),  line(2, 0, 2),  line(3, 0, 3),
                    line(4, 3, 4),    line(5, 6, 12), lower(7, -256), upper(6, 76)};
constexpr L b6[] = {line(5, 10, -2048), line(4, 9, -1024), line(4, 8, -512), line(4, 7, -256),
                    line(5, 6, -128),   line(5, 5, -64),   line(4, 5, -32),  line(2, 7, 0),
                    line(3, 7, 128),    line(3, 8, 256),   line(4, 9, 512),  line(4, 10, 1024),
                    lower(6, -2049),    upper(6, 2048)};
constexpr L b7[] = {line(4, 9, -1024), line(3, 8, -512), line(4, 7, -256), line(5, 6, -128),
                    line(5, 5, -64),   line(4, 5, -32),  line(4, 5, 0),    line(5, 5, 32),
                    line(5, 6, 64),    line(4, 7, 128),  line(3, 8, 256),  line(3, 9, 512),
                    line(3, 10, 1024), lower(5, -1025),  upper(5, 2048)};
// The OOB line must stay last: it shares length 2 with the line for 0 and 1, which takes code 00
// and leaves 01 to OOB.
constexpr L b8[] = {line(8, 3, -15), line(9, 1, -7),   line(8, 1, -5),  line(9, 0, -3),
                    line(7, 0, -2),  line(4, 0, -1),   line(2, 1, 0),   line(5, 0, 2),
                    line(6, 0, 3),   line(3, 4, 4),    line(6, 1, 20),  line(4, 4, 22),
                    line(4, 5, 38),  line(5, 6, 70),   line(5, 7, 134), line(6, 7, 262),
                    line(7, 8, 390), line(6, 10, 646), lower(9, -16),   upper(9, 1670),
                    oob(2)};
constexpr L b9[] = {line(8, 4, -31), line(9, 2, -15), line(8, 2, -11),   line(9, 1, -7),
                    line(7, 1, -5),  line(4, 1, -3),  line(3, 1, -1),    line(3, 1, 1),
                    line(5, 1, 3),   line(6, 1, 5),   line(3, 5, 7),     line(6, 2, 39),
                    line(4, 5, 43),  line(4, 6, 75),  line(5, 7, 139),   line(5, 8, 267),
                    line(6, 8, 523), line(7, 9, 779), line(6, 11, 1291), lower(9, -32),
                    upper(9, 3339),  oob(2)};
constexpr L b10[] = {
    line(7, 4, -21), line(8, 0, -5),    line(7, 0, -4),    line(5, 0, -3),  line(2, 2, -2),
    line(5, 0, 2),   line(6, 0, 3),     line(7, 0, 4),     line(8, 0, 5),   line(2, 6, 6),
    line(5, 5, 70),  line(6, 5, 102),   line(6, 6, 134),   line(6, 7, 198), line(6, 8, 326),
    line(6, 9, 582), line(6, 10, 1094), line(7, 11, 2118), lower(8, -22),   upper(8, 4166),
    oob(2)};
constexpr L b11[] = {line(1, 0, 1),  line(2, 1, 2),  line(4, 0, 4),  line(4, 1, 5),  line(5, 1, 7),
                     line(5, 2, 9),  line(6, 2, 13), line(7, 2, 17), line(7, 3, 21), line(7, 4, 29),
                     line(7, 5, 45), line(7, 6, 77), upper(7, 141)};
constexpr L b12[] = {line(1, 0, 1),  line(2, 0, 2),  line(3, 1, 3),  line(5, 0, 5),  line(5, 1, 6),
                     line(6, 1, 8),  line(7, 0, 10), line(7, 1, 11), line(7, 2, 13), line(7, 3, 17),
                     line(7, 4, 25), line(8, 5, 41), upper(8, 73)};
constexpr L b13[] = {line(1, 0, 1),  line(3, 0, 2),  line(4, 0, 3),  line(5, 0, 4),  line(4, 1, 5),
                     line(3, 3, 7),  line(6, 1, 15), line(6, 2, 17), line(6, 3, 21), line(6, 4, 29),
                     line(6, 5, 45), line(7, 6, 77), upper(7, 141)};
// No open ends: only -2 to 2 can be coded, so the high value given for this table is 3, one past
// the last line.
constexpr L b14[] = {line(3, 0, -2), line(3, 0, -1), line(1, 0, 0), line(3, 0, 1), line(3, 0, 2)};
constexpr L b15[] = {line(7, 4, -24), line(6, 2, -8), line(5, 1, -4), line(4, 0, -2),
                     line(3, 0, -1),  line(1, 0, 0),  line(3, 0, 1),  line(4, 0, 2),
                     line(5, 1, 3),   line(6, 2, 5),  line(7, 4, 9),  lower(7, -25),
                     upper(7, 25)};

// The count is deduced from the array, so it can't drift from the lines when a table is edited.
template <std::size_t N>
constexpr JBF2StandardTable table(std::int32_t high, const L (&lines)[N]) {
    return {high, static_cast<std::uint32_t>(N), lines};
}

// Only strictly longer prefixes are moved up, so lines of equal length keep their order.
void insertion_sort(JBF2TableLine* lines, std::uint32_t count) {
    for (std::uint32_t i = 1; i < count; ++i) {
        // A copy is needed because the shifting below overwrites this slot.
        const JBF2TableLine line = lines[i];
        std::uint32_t j = i;
        for (; j > 0 && lines[j - 1].prefix_length > line.prefix_length; --j) {
            lines[j] = lines[j - 1];
        }
        lines[j] = line;
    }
}

}  // namespace

// HTHIGH is the upper range line's RANGELOW; tables without one end after their last line.
const JBF2StandardTable jbf2_standard_tables[jbf2_standard_table_count] = {
    table(65808, b1), table(75, b2),   table(75, b3),   table(76, b4),   table(76, b5),
    table(2048, b6),  table(2048, b7), table(1670, b8), table(3339, b9), table(4166, b10),
    table(141, b11),  table(73, b12),  table(141, b13), table(3, b14),   table(25, b15)};

// Counts the lines of each length, derives the first code of each length, then numbers the lines
// in array order. A length over 32 is refused before any code is written.
bool jbf2_table_assign_codes(JBF2TableLine* lines, std::uint32_t count) noexcept {
    std::uint32_t length_count[max_prefix + 1] = {};
    std::uint32_t longest = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (lines[i].prefix_length > max_prefix) {
            return false;
        }
        ++length_count[lines[i].prefix_length];
        longest = lines[i].prefix_length > longest ? lines[i].prefix_length : longest;
    }
    // Lines of length 0 have no code. Left in the count, they would shift the first code of length
    // 1 and all after it.
    length_count[0] = 0;
    std::uint64_t next_code[max_prefix + 1] = {};
    std::uint64_t first_code = 0;
    for (std::uint32_t length = 1; length <= longest; ++length) {
        // Lengths 1, 2, 3, 3 give first codes 0, (0 + 1) * 2 = 2 and (2 + 1) * 2 = 6, so the lines
        // get 0, 10, 110 and 111 in binary.
        first_code = (first_code + length_count[length - 1]) << 1;
        next_code[length] = first_code;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        lines[i].code = static_cast<std::uint32_t>(next_code[lines[i].prefix_length]++);
    }
    return true;
}

// Lengths must be at most 32, as they index the counting array; jbf2_table_assign_codes refuses
// longer ones. Only the path for more than 64 lines allocates, and if that fails the lines are
// unchanged.
bool jbf2_table_sort_lines(JBF2Error* owner, JBF2TableLine* lines, std::uint32_t count) noexcept {
    if (count <= insertion_limit) {
        insertion_sort(lines, count);
        return true;
    }
    auto* sorted = static_cast<JBF2TableLine*>(jbf2_malloc(owner, sizeof(JBF2TableLine) * count));
    if (sorted == nullptr) {
        return false;
    }
    // Counting one slot up makes start[n], once summed, the number of lines shorter than n.
    // Lengths 3, 1, 3 give start[1] = 0 and start[3] = 1, so the short line goes to index 0 and
    // the others to 1 and 2.
    std::uint32_t start[max_prefix + 2] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        ++start[lines[i].prefix_length + 1];
    }
    for (std::uint32_t length = 1; length <= max_prefix + 1; ++length) {
        start[length] += start[length - 1];
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Walking forwards while the slot moves on keeps equal lengths in order.
        sorted[start[lines[i].prefix_length]++] = lines[i];
    }
    std::copy(sorted, sorted + count, lines);
    jbf2_free(sorted);
    return true;
}
