// Decoding lookups built from DHT-style tables: 8-bit lookups with a shared second level for
// long codes, or single 16-bit lookups.
#include <algorithm>
#include <bit>
#include <cstring>

#include "kel/src/core/zrhuff/public/zrhuff.h"
#include "kel/src/core/zrhuff/source/zrhuff_internal.h"

namespace zrhuff {
namespace {

// Five lookups of 256 entries of two bytes each.
constexpr std::uint64_t kTable8Bytes = 5 * 256 * 2;
// Two lookups of 65535 two-byte entries. The window 0xFFFF has no entry, which is why Lookup16
// rejects it before indexing.
constexpr std::uint64_t kTable16Bytes = 2 * 65535 * 2;
// Lies above each real entry: a code part of at most 8 bits plus a category of at most 16 gives
// 24. Used as a category it also fails the decoders' test against 16.
constexpr std::uint16_t kNoCode = 255;
constexpr int kMaxTables = 16;

// Each table with codes needs 8 bytes per code, for its size and its code value, plus its lookups.
// A table of 12 codes with 8-bit lookups takes 96 + 2560 = 2656 bytes. This must stay in step with
// what carve_tables hands out.
std::uint64_t tables_size(int count, const std::int32_t* code_counts, std::uint64_t per_table) {
    std::uint64_t total = 0;
    for (int i = 0; i < count && i < kMaxTables; ++i) {
        if (code_counts[i] > 0) total += 8 * static_cast<std::uint64_t>(code_counts[i]) + per_table;
    }
    return total;
}

// A category above 16 would index past the 17 entries of _right_bit_mask, here and in the
// decoders.
bool values_in_range(const std::uint8_t* values, int n) {
    for (int k = 0; k < n; ++k) {
        if (values[k] > 16) return false;
    }
    return true;
}

// Same mapping as extra in the row decoders, applied while building: the bits 010 of category 3
// give 2 - 7 = -5. The two must agree, or short and long symbols would decode differently.
std::uint16_t extended(std::uint32_t v, int c) {
    if (c == 0) return 0;
    const std::int32_t d = v >= (1u << (c - 1)) ? static_cast<std::int32_t>(v)
                                                : static_cast<std::int32_t>(v) -
                                                      static_cast<std::int32_t>(_right_bit_mask[c]);
    return static_cast<std::uint16_t>(d);
}

// Fills one 8-bit window that begins with a code of the given length. If the extra bits fit as
// well, the difference itself is stored: window 01010000 with a 2-bit code of category 3 has extra
// bits 010, so length becomes 5 and value -5. Otherwise prefix_value is left alone, since the
// decoder does not read it for totals above 8.
void set_prefix_entry(zrhuff_decode_table* t, int index, int length, int category) {
    t->prefix_length[index] = static_cast<std::uint16_t>(length + category);
    t->prefix_category[index] = static_cast<std::uint16_t>(category);
    if (length + category <= 8) {
        const std::uint32_t v = (static_cast<std::uint32_t>(index) >> (8 - length - category)) &
                                _right_bit_mask[category];
        t->prefix_value[index] = extended(v, category);
    }
}

// Entries up to `end` that no code placed take the entry before them; later ones have no code.
void fill_forward(std::uint16_t* length, std::uint16_t* category, const bool* set, int end,
                  int size) {
    // Starting from no code keeps entries ahead of the first placed one from looking valid.
    std::uint16_t last_length = kNoCode, last_category = kNoCode;
    for (int i = 0; i < size; ++i) {
        if (i < end && set[i]) {
            last_length = length[i];
            last_category = category[i];
        } else {
            length[i] = i < end ? last_length : kNoCode;
            category[i] = i < end ? last_category : kNoCode;
        }
    }
}

// Places each code of up to 8 bits at its first window, then fills the windows between. It relies
// on codes sorted by length, as canonical lists are, both to stop at the first longer one and to
// let end follow the last one placed.
void build_prefix(zrhuff_decode_table* t, const std::uint32_t* sizes, const std::uint8_t* values,
                  const std::uint32_t* codes, int n) {
    bool set[256] = {};
    int end = 0;
    for (int k = 0; k < n && sizes[k] <= 8; ++k) {
        const int length = static_cast<int>(sizes[k]);
        // Left-aligns the code in the window: 010 lands at 64 and covers 64 to 95. build_lists has
        // refused codes too large for their length, so the index stays below 256.
        const int index = static_cast<int>(codes[k] << (8 - length));
        set_prefix_entry(t, index, length, values[k]);
        set[index] = true;
        end = index + (1 << (8 - length));
    }
    std::uint16_t last_length = kNoCode, last_category = 0;
    int last_code_length = 8;
    for (int i = 0; i < 256; ++i) {
        if (i < end && set[i]) {
            last_length = t->prefix_length[i];
            last_category = t->prefix_category[i];
            last_code_length = last_length - last_category;
        } else if (i < end) {
            // Recomputed instead of copied, because windows of one code differ in the extra bits
            // they show and hence in prefix_value.
            set_prefix_entry(t, i, last_code_length, last_category);
        } else {
            // From here on a window is either the start of a longer code or no code at all; the
            // suffix lookup tells the two apart.
            t->prefix_length[i] = t->prefix_category[i] = kNoCode;
        }
    }
}

// Long codes share one suffix lookup; two whose suffix ranges overlap would decode wrongly.
int build_suffix(zrhuff_decode_table* t, const std::uint32_t* sizes, const std::uint8_t* values,
                 const std::uint32_t* codes, int n) {
    bool set[256] = {};
    bool covered[256] = {};
    int end = 0;
    for (int k = 0; k < n; ++k) {
        const int length = static_cast<int>(sizes[k]);
        if (length <= 8) continue;
        // Drops the first 8 bits of the code and left-aligns the rest. A 10-bit code keeps 2 bits,
        // shifted by 6, and covers 64 entries.
        const int index =
            static_cast<int>((codes[k] & _right_bit_mask[length - 8]) << (16 - length));
        const int span = 1 << (16 - length);
        for (int i = index; i < index + span; ++i) {
            // Happens when long codes differ in their first 8 bits but agree in the rest, such as
            // 1111111000 and 1111111100, which both start at entry 0. The first byte is gone by
            // the time the suffix is looked up.
            if (covered[i]) return -3;
            covered[i] = true;
        }
        // Counts the code bits after the first 8 plus the extra bits, since Lookup8 has skipped
        // the first 8 already.
        t->suffix_length[index] = static_cast<std::uint16_t>(length - 8 + values[k]);
        t->suffix_category[index] = values[k];
        set[index] = true;
        // The maximum is needed because the dropped first byte can change between codes, so the
        // suffix positions need not rise.
        end = std::max(end, index + span);
    }
    fill_forward(t->suffix_length, t->suffix_category, set, end, 256);
    // fill_forward also fills gaps between codes with the entry before them; clearing what no code
    // covers makes such patterns fail in the decoder.
    for (int i = 0; i < end; ++i) {
        if (!covered[i]) t->suffix_length[i] = t->suffix_category[i] = kNoCode;
    }
    return 0;
}

// Hands out the next bytes of the area without a limit of its own; the caller's area must have the
// size that tables_size computes.
std::uint8_t* carve(std::uint8_t** cursor, std::uint64_t bytes) {
    std::uint8_t* p = *cursor;
    *cursor += bytes;
    return p;
}

// A table whose counts promise more codes of a length than its bits can hold (a damaged DHT)
// is refused like one that promises more codes than it has.
int build_lists(const std::uint8_t* bits, int n, zrhuff_decode_table* t) {
    const int sized = zrhuffMakeHuffmanSizeTable(bits, n, t->sizes);
    if (sized != 0) return sized;
    zrhuffMakeHuffmanCodeTable(n, t->sizes, t->codes);
    for (int k = 0; k < n; ++k) {
        // For example, three codes of length 1 come out as 0, 1 and 2, and 2 does not fit in one
        // bit. Without this test the builders would compute window indexes beyond their lookups.
        if (t->codes[k] >= (std::uint32_t{1} << t->sizes[k])) return -2;
    }
    return 0;
}

// For each table with codes: the two lists, then the five 8-bit lookups or the two 16-bit ones.
void carve_tables(int count, const std::int32_t* code_counts, std::uint8_t* cursor,
                  zrhuff_decode_table* descriptors, bool wide) {
    for (int i = 0; i < count && i < kMaxTables; ++i) {
        zrhuff_decode_table& t = descriptors[i];
        // Clears the pointers first, so a table without codes keeps a null prefix_length, which
        // the table pickers treat as absent.
        t = {};
        const std::uint64_t n = code_counts[i] > 0 ? static_cast<std::uint64_t>(code_counts[i]) : 0;
        if (n == 0) continue;
        // The 4-byte lists go before the 2-byte lookups. The lookups of a table add up to a
        // multiple of 4 in both layouts, so the lists of the next table stay aligned as well.
        t.sizes = reinterpret_cast<std::uint32_t*>(carve(&cursor, 4 * n));
        t.codes = reinterpret_cast<std::uint32_t*>(carve(&cursor, 4 * n));
        // The order matters: the wide layout takes just the first two, and the remaining pointers
        // stay null.
        std::uint16_t** lookups[5] = {&t.prefix_length, &t.prefix_category, &t.suffix_length,
                                      &t.suffix_category, &t.prefix_value};
        const int used = wide ? 2 : 5;
        const std::uint64_t bytes = wide ? kTable16Bytes / 2 : 512;
        for (int l = 0; l < used; ++l)
            *lookups[l] = reinterpret_cast<std::uint16_t*>(carve(&cursor, bytes));
    }
}

// unread_bits of 8 makes the first row start with a whole byte; the rest of the state is zeroed.
void reset_state(zrhuff_decode_info* info) {
    info->state = {};
    info->state.unread_bits = 8;
}

}  // namespace
}  // namespace zrhuff

using namespace zrhuff;

// Entry n has its n lowest bits set, for n from 0 to 16.
const std::uint32_t _right_bit_mask[17] = {0x0,   0x1,    0x3,    0x7,    0xF,   0x1F,
                                           0x3F,  0x7F,   0xFF,   0x1FF,  0x3FF, 0x7FF,
                                           0xFFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// Size of the block to pass to zrhuff_MakeDecodeInfo with the same counts: the info, followed
// directly by the lists and lookups.
std::uint64_t zrhuff_CalcDecodeInfoSize(int count, const std::int32_t* code_counts) {
    return sizeof(zrhuff_decode_info) + tables_size(count, code_counts, kTable8Bytes);
}

std::uint64_t zrhuff_CalcDecodeInfoSizeFor16BitsTable(int count, const std::int32_t* code_counts) {
    return sizeof(zrhuff_decode_info) + tables_size(count, code_counts, kTable16Bytes);
}

// With storage and descriptors it also divides the storage among the tables; with either one null
// it just reports the size. The lookups are carved but not filled.
std::uint64_t zrhuffDecodeTablesSize(int count, const std::int32_t* code_counts,
                                     std::uint8_t* storage, zrhuff_decode_table* descriptors) {
    if (storage && descriptors) carve_tables(count, code_counts, storage, descriptors, false);
    return tables_size(count, code_counts, kTable8Bytes);
}

std::uint64_t zrhuffDecodeTablesSizeFor16BitsTable(int count, const std::int32_t* code_counts,
                                                   std::uint8_t* storage,
                                                   zrhuff_decode_table* descriptors) {
    if (storage && descriptors) carve_tables(count, code_counts, storage, descriptors, true);
    return tables_size(count, code_counts, kTable16Bytes);
}

// Expands the counts per length into one length per code: counts 0, 2, 1 give 2, 2, 3. It stops
// with -2 before writing past n entries.
int zrhuffMakeHuffmanSizeTable(const std::uint8_t* bits, int n, std::uint32_t* sizes) {
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int j = 0; j < bits[length - 1]; ++j) {
            if (k >= n) return -2;
            sizes[k++] = static_cast<std::uint32_t>(length);
        }
    }
    return 0;
}

// Assigns canonical codes: one more than the previous code, shifted left by the growth in length.
// Sizes 2, 2, 3 give 00, 01, 100. The sizes must not decrease, as the shift is their difference.
void zrhuffMakeHuffmanCodeTable(int n, const std::uint32_t* sizes, std::uint32_t* codes) {
    std::uint32_t code = 0;
    std::uint32_t length = n > 0 ? sizes[0] : 0;
    for (int k = 0; k < n; ++k) {
        code <<= sizes[k] - length;
        length = sizes[k];
        codes[k] = code++;
    }
}

// Needs the size and code lists already made, with as many entries as the counts add up to.
// Returns -3 if the long codes cannot share one suffix lookup.
int zrhuffMakeHuffmanSearchTable(const std::uint8_t* bits, const std::uint32_t* sizes,
                                 const std::uint8_t* values, const std::uint32_t* codes,
                                 zrhuff_decode_table* table) {
    int n = 0;
    for (int l = 0; l < 16; ++l) n += bits[l];
    build_prefix(table, sizes, values, codes, n);
    return build_suffix(table, sizes, values, codes, n);
}

int zrhuffMakeHuffmanSearchTableFor16BitsTable(const std::uint8_t* bits, const std::uint32_t* sizes,
                                               const std::uint8_t* values,
                                               const std::uint32_t* codes,
                                               zrhuff_decode_table* table) {
    int n = 0;
    for (int l = 0; l < 16; ++l) n += bits[l];
    // Zero serves as the mark of an entry not yet placed; a placed one has a code length of at
    // least 1, so it cannot be mistaken for it.
    std::memset(table->prefix_length, 0, kTable16Bytes / 2);
    for (int k = 0; k < n; ++k) {
        // Left-aligns the code in 16 bits: the 2-bit code 01 is placed at 0x4000, and the pass
        // below spreads it up to the next code's entry.
        const std::uint32_t index = codes[k] << (16 - sizes[k]);
        if (index >= 0xFFFF) continue;  // a code of sixteen 1-bits has no window of its own
        table->prefix_length[index] = static_cast<std::uint16_t>(sizes[k] + values[k]);
        table->prefix_category[index] = values[k];
    }
    std::uint16_t length = 0, category = 0;
    for (std::uint32_t i = 0; i < 0xFFFF; ++i) {
        if (table->prefix_length[i] != 0) {
            length = table->prefix_length[i];
            category = table->prefix_category[i];
        } else {
            table->prefix_length[i] = length;
            table->prefix_category[i] = category;
        }
    }
    return 0;
}

// Builds the 8-bit lookups inside the caller's block. Returns -1 for a null info, -2 for a bad
// table count or code lengths that do not fit, and -3 for a category above 16 or clashing long
// codes. After a failure while building, tables may be partly filled.
int zrhuff_MakeDecodeInfo(int count, const std::int32_t* code_counts,
                          const std::uint8_t* const* values, const std::uint8_t* const* bits,
                          zrhuff_decode_info* info) {
    if (!info) return -1;
    if (count < 0 || count > kMaxTables) return -2;
    // Done for all tables before the info is touched, so this refusal leaves the caller's block
    // unchanged.
    for (int i = 0; i < count; ++i) {
        if (code_counts[i] > 0 && !values_in_range(values[i], code_counts[i])) return -3;
    }
    reset_state(info);
    zrhuffDecodeTablesSize(count, code_counts, reinterpret_cast<std::uint8_t*>(info + 1),
                           info->tables);
    for (int i = 0; i < count; ++i) {
        if (code_counts[i] <= 0) continue;
        zrhuff_decode_table* t = &info->tables[i];
        const int listed = build_lists(bits[i], code_counts[i], t);
        if (listed != 0) return listed;
        const int searched =
            zrhuffMakeHuffmanSearchTable(bits[i], t->sizes, values[i], t->codes, t);
        if (searched != 0) return searched;
    }
    return 0;
}

// Same steps with 16-bit windows, where a code is looked up whole, so long codes cannot clash.
// Categories are checked table by table here, after the state has been reset and the storage
// divided.
int zrhuff_MakeDecodeInfoFor16BitsTable(int count, const std::int32_t* code_counts,
                                        const std::uint8_t* const* values,
                                        const std::uint8_t* const* bits, zrhuff_decode_info* info) {
    if (!info) return -1;
    if (count < 0 || count > kMaxTables) return -2;
    reset_state(info);
    zrhuffDecodeTablesSizeFor16BitsTable(count, code_counts,
                                         reinterpret_cast<std::uint8_t*>(info + 1), info->tables);
    for (int i = 0; i < count; ++i) {
        if (code_counts[i] <= 0) continue;
        if (!values_in_range(values[i], code_counts[i])) return -3;
        zrhuff_decode_table* t = &info->tables[i];
        const int listed = build_lists(bits[i], code_counts[i], t);
        if (listed != 0) return listed;
        zrhuffMakeHuffmanSearchTableFor16BitsTable(bits[i], t->sizes, values[i], t->codes, t);
    }
    return 0;
}

// Drops what is left of a partly read byte: the next row starts with all 8 bits of the byte at its
// input. Predictors and tables are kept.
int zrhuff_DecodeHuffmanStateInit(zrhuff_decode_info* info) {
    info->state.unread_bits = 8;
    return 0;
}

// After a row this points at the address to pass as input for the next one. The byte there may be
// partly consumed, as unread_bits tells.
const std::uint8_t** zrhuff_DecodeInputBufPtr(zrhuff_decode_info* info) {
    return &info->state.input;
}

namespace {

// Gives each component its own lookups, or those of table 0 if it has none, the same choice that
// pick_tables makes for several components.
template <int N>
void choose_8bit(std::uint16_t** pl, std::uint16_t** sl, std::uint16_t** pc, std::uint16_t** sc,
                 std::uint16_t** pv, zrhuff_decode_info* info) {
    for (int j = 0; j < N; ++j) {
        const zrhuff_decode_table& t = info->tables[info->tables[j].prefix_length ? j : 0];
        pl[j] = t.prefix_length;
        sl[j] = t.suffix_length;
        pc[j] = t.prefix_category;
        sc[j] = t.suffix_category;
        pv[j] = t.prefix_value;
    }
}

// Same choice for the wide layout, which has just a length and a category lookup.
template <int N>
void choose_16bit(std::uint16_t** length, std::uint16_t** category, zrhuff_decode_info* info) {
    for (int j = 0; j < N; ++j) {
        const zrhuff_decode_table& t = info->tables[info->tables[j].prefix_length ? j : 0];
        length[j] = t.prefix_length;
        category[j] = t.prefix_category;
    }
}

}  // namespace

// Each output array must have room for three pointers; they point into the info's block and last
// as long as it does.
void set_search_8bits_table_for_3channels(std::uint16_t** pl, std::uint16_t** sl,
                                          std::uint16_t** pc, std::uint16_t** sc,
                                          std::uint16_t** pv, zrhuff_decode_info* info) {
    choose_8bit<3>(pl, sl, pc, sc, pv, info);
}

void set_search_8bits_table_for_4channels(std::uint16_t** pl, std::uint16_t** sl,
                                          std::uint16_t** pc, std::uint16_t** sc,
                                          std::uint16_t** pv, zrhuff_decode_info* info) {
    choose_8bit<4>(pl, sl, pc, sc, pv, info);
}

void set_search_16bits_table_for_3channels(std::uint16_t** length, std::uint16_t** category,
                                           zrhuff_decode_info* info) {
    choose_16bit<3>(length, category, info);
}

void set_search_16bits_table_for_4channels(std::uint16_t** length, std::uint16_t** category,
                                           zrhuff_decode_info* info) {
    choose_16bit<4>(length, category, info);
}
