// Code tables, id lists, header parsing and geometry of VELL streams.
#include <array>

#include "FWKCommunication/vell/vell.h"
#include "FWKCommunication/vell/vell_internal.h"

using vell_detail::code_of;
using vell_detail::residual_index;
using vell_detail::residual_of_index;

// Written out, the codes are 1, 01, 0011, 0010, 0001 and 0000. None is the start of another, and
// together they use up every bit pattern. The array has 12 slots but only the first 6 hold codes,
// so the count must come from kLists and not from the array size.
const std::uint32_t vell_macro_id_table[12] = {code_of(1, 1), code_of(1, 2), code_of(3, 4),
                                               code_of(2, 4), code_of(1, 4), code_of(0, 4)};
// Ten codes: 1, 01, then 00 followed by three bits counting down from 7 to 0. The last two slots
// stay zero and are no codes.
const std::uint32_t vell_micro_id_table[12] = {
    code_of(1, 1), code_of(1, 2), code_of(7, 5), code_of(6, 5), code_of(5, 5),
    code_of(4, 5), code_of(3, 5), code_of(2, 5), code_of(1, 5), code_of(0, 5)};
// Seven codes: 1, 01, 001, then 000 followed by two bits counting down from 3 to 0.
const std::uint32_t vell_tab_id_table[8] = {code_of(1, 1), code_of(1, 2), code_of(1, 3),
                                            code_of(3, 5), code_of(2, 5), code_of(1, 5),
                                            code_of(0, 5)};
// Index 0 has no code. Index 1 is the single bit 1, indexes 2 to 17 are 00 followed by index - 2
// in four bits, and index 18 is 01. Index 7, for example, is 000101. The short code at 18 stands
// out of length order, so lengths cannot be derived from the index.
const std::uint32_t vell_run_table[24] = {0,
                                          code_of(1, 1),
                                          code_of(0, 6),
                                          code_of(1, 6),
                                          code_of(2, 6),
                                          code_of(3, 6),
                                          code_of(4, 6),
                                          code_of(5, 6),
                                          code_of(6, 6),
                                          code_of(7, 6),
                                          code_of(8, 6),
                                          code_of(9, 6),
                                          code_of(10, 6),
                                          code_of(11, 6),
                                          code_of(12, 6),
                                          code_of(13, 6),
                                          code_of(14, 6),
                                          code_of(15, 6),
                                          code_of(1, 2)};
const std::uint32_t vell_bumpy3_code[2] = {code_of(1, 1), code_of(0, 1)};
const std::uint32_t vell_bumpy4_code[4] = {code_of(1, 1), code_of(1, 2), code_of(1, 3),
                                           code_of(0, 3)};
// The codes are 1, 011, then 0101 down to 0000. They are prefix-free and complete, so changing one
// entry alone breaks the decoding of others.
const std::uint32_t vell_bumpy5_code[8] = {code_of(1, 1), code_of(3, 3), code_of(5, 4),
                                           code_of(4, 4), code_of(3, 4), code_of(2, 4),
                                           code_of(1, 4), code_of(0, 4)};

namespace {

using GcTable = std::array<std::array<std::uint32_t, 256>, 7>;
using Cs2eTable = std::array<std::array<std::array<std::uint8_t, 5>, 512>, 7>;

// Rice code for one residual byte: q zeros, a one, then the low k bits of the index. Index 13 with
// k = 2 has q = 3 and remainder 1, which gives 000101, six bits.
constexpr std::uint32_t gc_entry(std::uint32_t k, std::uint32_t byte) {
    const std::uint32_t z = residual_index(static_cast<std::int8_t>(byte));
    const std::uint32_t q = z >> k;
    if (q <= 6) return code_of((1u << k) | (z & ((1u << k) - 1)), q + 1 + k);
    // From seven zeros on, the code is an escape of fixed length: seven zeros, a one and z - 1 in
    // eight bits. With k = 0, index 7 becomes 0x106 in 16 bits. z is at least 7 here, so z - 1
    // cannot go below zero.
    return code_of((1u << 8) | (z - 1), 16);
}

constexpr GcTable make_gc() {
    GcTable t{};
    for (std::uint32_t k = 0; k < 7; ++k)
        for (std::uint32_t b = 0; b < 256; ++b) t[k][b] = gc_entry(k, b);
    return t;
}

// One non-escape code at the top of `bits` valid bits of v; length 0 when none is complete.
constexpr void short_code(std::uint32_t v, std::uint32_t bits, std::uint32_t k,
                          std::uint32_t& length, std::uint8_t& residual) {
    // q counts the leading zeros. The bound on bits ends the loop for an all-zero window and also
    // keeps the shift valid when bits is 0.
    std::uint32_t q = 0;
    while (q < bits && !((v >> (bits - 1 - q)) & 1)) ++q;
    length = 0;
    // Seven zeros announce an escape, which this table does not resolve; the second test catches a
    // code that runs past the window. In both cases length stays 0 and residual is left untouched.
    if (q >= 7 || q + 1 + k > bits) return;
    length = q + 1 + k;
    // Reverses gc_entry: for k = 2 and the window 000101 followed by three other bits, q is 3,
    // length 6 and r 1, so the index is (3 << 2) + 1 = 13.
    const std::uint32_t r = (v >> (bits - length)) & ((1u << k) - 1);
    residual = static_cast<std::uint8_t>(residual_of_index(((q << k) + r) & 0xFF));
}

// Maps a 9 bit window to up to two residuals at once. An entry holds the number of codes found,
// the two residual bytes, then their two lengths. For k = 0, a window starting 101 yields two
// codes, of lengths 1 and 2.
constexpr Cs2eTable make_cs2e() {
    Cs2eTable t{};
    for (std::uint32_t k = 0; k < 7; ++k) {
        for (std::uint32_t v = 0; v < 512; ++v) {
            auto& e = t[k][v];
            std::uint32_t l1 = 0, l2 = 0;
            std::uint8_t r1 = 0, r2 = 0;
            short_code(v, 9, k, l1, r1);
            // A count of 0 marks a window that starts with an escape or an unfinished code; the
            // entry then remains all zero.
            if (l1 == 0) continue;
            e[0] = 1;
            e[1] = r1;
            e[3] = static_cast<std::uint8_t>(l1);
            // The mask removes the first code, so the second is sought in the remaining 9 - l1
            // bits. A first code of nine bits leaves none, and short_code then answers length 0.
            short_code(v & ((1u << (9 - l1)) - 1), 9 - l1, k, l2, r2);
            if (l2 == 0) continue;
            e[0] = 2;
            e[2] = r2;
            e[4] = static_cast<std::uint8_t>(l2);
        }
    }
    return t;
}

// Ids of a list, initial order, and their position codes.
struct ListSpec {
    std::uint8_t count;
    const std::uint32_t* codes;
};
// The index is the list kind used throughout: 0 macro, 1 micro, 2 tab. list_error and the public
// functions below rely on this order.
constexpr ListSpec kLists[3] = {
    {6, vell_macro_id_table}, {10, vell_micro_id_table}, {7, vell_tab_id_table}};

std::uint32_t list_error(std::uint32_t kind) {
    return kind == 0 ? VELL_ERR_MACRO_ID : kind == 1 ? VELL_ERR_MICRO_ID : VELL_ERR_TAB_ID;
}

std::uint32_t list_init(vell_id_list* list, std::uint32_t kind) {
    if (!list) return VELL_ERR_ARGUMENT;
    vell_detail::init_list(*list, kind);
    return VELL_OK;
}

// Codes belong to positions, not to ids: the id is turned into its current position, and that
// position's code is returned. An id therefore changes its code whenever the list is reordered.
std::uint32_t list_symbol(const vell_id_list* list, std::uint32_t* code, std::uint32_t id,
                          std::uint32_t kind) {
    if (!list || !code) return VELL_ERR_ARGUMENT;
    if (id >= list->count) return list_error(kind);
    *code = list->code[list->pos_of[id]];
    return VELL_OK;
}

// The decoder's direction, from position back to id. id_at and pos_of are inverse to each other,
// so whatever reorders a list must update both.
std::uint32_t list_id(const vell_id_list* list, std::uint32_t* id, std::uint32_t position,
                      std::uint32_t kind) {
    if (!list || !id) return VELL_ERR_ARGUMENT;
    if (position >= list->count) return list_error(kind);
    *id = list->id_at[position];
    return VELL_OK;
}

std::uint32_t list_order(const vell_id_list* list, std::uint32_t* position, std::uint32_t id,
                         std::uint32_t kind) {
    if (!list || !position) return VELL_ERR_ARGUMENT;
    if (id >= list->count) return list_error(kind);
    *position = list->pos_of[id];
    return VELL_OK;
}

// For the micro list, the id that moves is the one micro_follower gives for the id, not the id
// itself. Encoder and decoder must make the same changes in the same order, or a position will
// mean different ids on the two sides.
std::uint32_t list_change(vell_id_list* list, std::uint32_t id, std::uint32_t kind) {
    if (!list) return VELL_ERR_ARGUMENT;
    if (id >= list->count) return list_error(kind);
    vell_detail::mtf_move(*list, kind == 1 ? vell_detail::micro_follower(id) : id);
    return VELL_OK;
}

// Reads big-endian whatever the host's byte order. Widening before the shift matters: a byte of
// 0x80 or more, shifted by 24 as a plain int, would run into the sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

}  // namespace

// constinit makes the build fail if the table cannot be computed at compile time, so code running
// during static initialisation already finds it filled.
constinit const std::array<std::array<std::uint32_t, 256>, 7> vell_gc_table = make_gc();
constinit const std::array<std::array<std::array<std::uint8_t, 5>, 512>, 7> vell_cs2e_table =
    make_cs2e();
// Entry n is a mask of the n lowest bits, for example 0x1F for 5. It ends at 16, the length of an
// escape code.
constinit const std::uint32_t vell_lut[17] = {0x0,   0x1,    0x3,    0x7,    0xF,   0x1F,
                                              0x3F,  0x7F,   0xFF,   0x1FF,  0x3FF, 0x7FF,
                                              0xFFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

namespace vell_detail {

const std::uint8_t contlut[256] = {
    0,          1,          2,          2,          3,          3,          3, 3, 4, 4, 4,
    4,          4,          4,          4,          4,          5,          5, 5, 5, 5, 5,
    5,          5,          5,          5,          5,          5,          5, 5, 5, 5,
#define VELL_SIX8 6, 6, 6, 6, 6, 6, 6, 6
#define VELL_SIX32 VELL_SIX8, VELL_SIX8, VELL_SIX8, VELL_SIX8
    VELL_SIX32, VELL_SIX32, VELL_SIX32, VELL_SIX32, VELL_SIX32, VELL_SIX32,
#undef VELL_SIX32
#undef VELL_SIX8
    // 224 to 255: a mean is never above 128.
};

// kind indexes kLists without a check, so it must be 0, 1 or 2.
void init_list(vell_id_list& list, std::uint32_t kind) {
    const ListSpec& spec = kLists[kind];
    // Assigning an empty list first drops any earlier order and zeroes the slots beyond count.
    // After the loop, id and position are equal everywhere.
    list = vell_id_list{};
    list.count = spec.count;
    list.kind = static_cast<std::uint8_t>(kind);
    for (std::uint8_t i = 0; i < spec.count; ++i) {
        list.id_at[i] = i;
        list.pos_of[i] = i;
        list.code[i] = spec.codes[i];
    }
}

}  // namespace vell_detail

const char* vell_get_version() { return "3.4.2"; }
std::uint32_t vell_is_little_endian() { return 1; }
// Rounds up to a multiple of 8: 13 becomes 16 and 16 stays. Values above 0xFFFFFFF8 wrap round to
// 0.
std::uint32_t vell_get_align(std::uint32_t n) { return (n + 7u) & ~7u; }

// The kind given in these functions has to fit the list passed in, since it selects the error code
// and, in order_change, the follower rule for micro ids.
std::uint32_t vell_macro_id_mgr_init(vell_id_list* l) { return list_init(l, 0); }
std::uint32_t vell_micro_id_mgr_init(vell_id_list* l) { return list_init(l, 1); }
std::uint32_t vell_tab_id_mgr_init(vell_id_list* l) { return list_init(l, 2); }
std::uint32_t vell_macro_id_mgr_get_symbol(const vell_id_list* l, std::uint32_t* c,
                                           std::uint32_t id) {
    return list_symbol(l, c, id, 0);
}
std::uint32_t vell_micro_id_mgr_get_symbol(const vell_id_list* l, std::uint32_t* c,
                                           std::uint32_t id) {
    return list_symbol(l, c, id, 1);
}
std::uint32_t vell_tab_id_mgr_get_symbol(const vell_id_list* l, std::uint32_t* c,
                                         std::uint32_t id) {
    return list_symbol(l, c, id, 2);
}
std::uint32_t vell_macro_id_mgr_get_macro_id(const vell_id_list* l, std::uint32_t* id,
                                             std::uint32_t p) {
    return list_id(l, id, p, 0);
}
std::uint32_t vell_micro_id_mgr_get_micro_id(const vell_id_list* l, std::uint32_t* id,
                                             std::uint32_t p) {
    return list_id(l, id, p, 1);
}
std::uint32_t vell_tab_id_mgr_get_tab_id(const vell_id_list* l, std::uint32_t* id,
                                         std::uint32_t p) {
    return list_id(l, id, p, 2);
}
std::uint32_t vell_macro_id_mgr_get_order(const vell_id_list* l, std::uint32_t* p,
                                          std::uint32_t id) {
    return list_order(l, p, id, 0);
}
std::uint32_t vell_micro_id_mgr_get_order(const vell_id_list* l, std::uint32_t* p,
                                          std::uint32_t id) {
    return list_order(l, p, id, 1);
}
std::uint32_t vell_tab_id_mgr_get_order(const vell_id_list* l, std::uint32_t* p, std::uint32_t id) {
    return list_order(l, p, id, 2);
}
std::uint32_t vell_macro_id_mgr_order_change(vell_id_list* l, std::uint32_t id) {
    return list_change(l, id, 0);
}
std::uint32_t vell_micro_id_mgr_order_change(vell_id_list* l, std::uint32_t id) {
    return list_change(l, id, 1);
}
std::uint32_t vell_tab_id_mgr_order_change(vell_id_list* l, std::uint32_t id) {
    return list_change(l, id, 2);
}

// All checks come before the first write, so a refused size leaves info unchanged. The height is
// not checked; 0 is accepted.
std::uint32_t vell_info_init(vell_image_info* info, vell_img_dimension values) {
    if (!info) return VELL_ERR_ARGUMENT;
    const std::uint32_t depth = values.depth;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return VELL_ERR_DEPTH;
    // The row buffer is sized from this: refuse empty rows and rows beyond the limit before
    // any 32-bit product can wrap.
    const std::uint64_t line_bytes = std::uint64_t{values.width} * depth / 8;
    if (values.width == 0 || line_bytes > VELL_MAX_LINE_BYTES) return VELL_ERR_HEADER;
    const std::uint32_t channels = depth / 8;
    const std::uint32_t blocks = (values.width + 31) / 32;
    info->width = values.width;
    info->height = values.height;
    info->depth = depth;
    info->line_bytes = static_cast<std::uint32_t>(line_bytes);
    // Rows are padded to whole blocks of 32 pixels. A width of 100 at depth 24 gives 4 blocks, 300
    // line bytes, 384 padded bytes and a last block of 4 pixels.
    info->padded_line_bytes = blocks * 32 * channels;
    info->blocks_per_line = blocks;
    // A width divisible by 32 ends in a full block, so the remainder 0 has to become 32.
    info->last_block_width = values.width % 32 ? values.width % 32 : 32;
    info->channels = channels;
    return VELL_OK;
}

// Fields are big-endian: magic at byte 0, width at 4, height at 8, depth at 12 and the colour
// settings in byte 14. info and dpcm are written only once everything has passed, so a failed call
// leaves both alone.
std::uint32_t vell_decode_header(const vell_stream* stream, vell_img_dimension* info,
                                 vell_dpcm* dpcm) {
    if (!stream || !info || !dpcm) return VELL_ERR_ARGUMENT;
    if (!stream->data || stream->length < VELL_HEADER_BYTES) return VELL_ERR_HEADER;
    const std::uint8_t* p = stream->data;
    if (be32(p) != vell_detail::kMagic) return VELL_ERR_HEADER;
    const std::uint32_t depth = (std::uint32_t{p[12]} << 8) | p[13];
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return VELL_ERR_HEADER;
    const vell_img_dimension dims{be32(p + 4), be32(p + 8), depth};
    vell_image_info geometry{};
    // Whatever reason vell_info_init has for refusing, the caller sees a header error.
    if (vell_info_init(&geometry, dims) != VELL_OK) return VELL_ERR_HEADER;
    vell_dpcm d{};
    // The high half of the byte is the reference, the low half the flags, with channel 0 in the
    // highest bit. 0x1A means reference 1 with channels 0 and 2 flagged.
    d.reference = p[14] >> 4;
    for (std::uint32_t c = 0; c < 4; ++c) d.flag[c] = (p[14] >> (3 - c)) & 1u;
    // A flagged channel needs a reference channel that exists.
    if (geometry.channels > 1 && d.reference >= geometry.channels) {
        for (std::uint32_t c = 0; c < geometry.channels; ++c)
            if (d.flag[c]) return VELL_ERR_DPCM;
    }
    *info = dims;
    *dpcm = d;
    return VELL_OK;
}

// Copies the stored numbers without looking at the magic, the depth or the row size. Use
// vell_decode_header before relying on them for buffers. A short stream is an argument error here,
// but a header error there.
std::uint32_t vell_get_img_dimension_ex(const vell_stream* stream, vell_img_dimension* dims) {
    if (!stream || !dims || !stream->data || stream->length < VELL_HEADER_BYTES)
        return VELL_ERR_ARGUMENT;
    const std::uint8_t* p = stream->data;
    dims->width = be32(p + 4);
    dims->height = be32(p + 8);
    dims->depth = (std::uint32_t{p[12]} << 8) | p[13];
    return VELL_OK;
}

// Adds up bits per block, rounds up to bytes and adds a fixed 36. Width 100 at depth 24 gives 3 x
// 517 + 57 = 1608 bits per block, 6432 for 4 blocks, hence 804 + 36 = 840 bytes.
std::uint32_t vell_get_worst_line_code_bytes(std::uint32_t* out, vell_img_dimension values) {
    if (!out) return VELL_ERR_ARGUMENT;
    vell_image_info info{};
    const std::uint32_t rc = vell_info_init(&info, values);
    if (rc != VELL_OK) return rc;
    *out = ((info.channels * 517 + 57) * info.blocks_per_line + 7) / 8 + 36;
    return VELL_OK;
}

// The line bound times the height, multiplied in 64 bits because a tall image can exceed 32. A
// height of 0 gives 0.
std::uint32_t vell_get_worst_code_bytes(std::uint64_t* out, vell_img_dimension values) {
    if (!out) return VELL_ERR_ARGUMENT;
    std::uint32_t line = 0;
    const std::uint32_t rc = vell_get_worst_line_code_bytes(&line, values);
    if (rc != VELL_OK) return rc;
    *out = std::uint64_t{line} * values.height;
    return VELL_OK;
}
