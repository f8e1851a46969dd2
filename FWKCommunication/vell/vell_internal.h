// Shared between the VELL decoder and encoder; not part of the module's interface.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "FWKCommunication/vell/vell.h"
#include "FWKCommunication/vell/vell_lowlevel.h"

namespace vell_detail {

inline constexpr std::uint32_t kMagic = 0x76656C6Cu;  // "vell"

constexpr std::uint32_t code_of(std::uint32_t code, std::uint32_t length) {
    return (length << 16) | code;
}
constexpr std::uint32_t code_value(std::uint32_t entry) { return entry & 0xFFFFu; }
constexpr std::uint32_t code_length(std::uint32_t entry) { return entry >> 16; }

// Index order of residuals: 0, -1, 1, -2, 2, ...
constexpr std::uint32_t residual_index(std::int8_t e) {
    return e >= 0 ? 2u * static_cast<std::uint32_t>(e)
                  : static_cast<std::uint32_t>(-2 * static_cast<int>(e) - 1);
}
constexpr std::int8_t residual_of_index(std::uint32_t z) {
    return static_cast<std::int8_t>(static_cast<int>(z >> 1) ^ -static_cast<int>(z & 1));
}

// Mean of the residuals -> parameter k.
extern const std::uint8_t contlut[256];

// Id list helpers. The micro list moves a different id to the front after 6, 7 and 8.
inline void mtf_move(vell_id_list& list, std::uint32_t id) {
    std::uint32_t pos = list.pos_of[id];
    while (pos > 0) {
        const std::uint8_t before = list.id_at[pos - 1];
        list.id_at[pos] = before;
        list.pos_of[before] = static_cast<std::uint8_t>(pos);
        --pos;
    }
    list.id_at[0] = static_cast<std::uint8_t>(id);
    list.pos_of[id] = 0;
}
inline std::uint32_t micro_follower(std::uint32_t id) {
    return id == 6 ? 7 : id == 7 ? 8 : id == 8 ? 6 : id;
}

void init_list(vell_id_list& list, std::uint32_t kind);

// Initial macro, micro and per-channel tab lists of a reader or writer state.
template <class State>
void init_lists(State& s) {
    init_list(s.macro, 0);
    init_list(s.micro, 1);
    for (auto& t : s.tab) init_list(t, 2);
}

// Positions each residual class carries, in stream order.
struct PositionList {
    std::uint8_t count;
    std::uint8_t pos[32];
};
constexpr PositionList stride_list(std::uint32_t first, std::uint32_t step) {
    PositionList l{};
    for (std::uint32_t p = first; p < 32; p += step)
        l.pos[l.count++] = static_cast<std::uint8_t>(p);
    return l;
}
inline constexpr PositionList kNorm = stride_list(0, 1);
inline constexpr PositionList kS2a = stride_list(0, 2);
inline constexpr PositionList kS2b = stride_list(1, 2);
inline constexpr PositionList kS3a = stride_list(0, 3);
inline constexpr PositionList kS3b = stride_list(1, 3);
inline constexpr PositionList kS3c = stride_list(2, 3);

// Positions of the set bits of a bumpy class's position map, in stream order.
inline PositionList positions_of(std::uint32_t mask) {
    PositionList l{};
    for (; mask; mask &= mask - 1)
        l.pos[l.count++] = static_cast<std::uint8_t>(__builtin_ctz(mask));
    return l;
}

// Run length from the next 8 stream bits; bits gets the code's length.
inline std::uint32_t run_length(std::uint32_t v, std::uint32_t& bits) {
    if (v & 0x80) {
        bits = 1;
        return 1;
    }
    if (v & 0x40) {
        bits = 8;
        return 18 + (v & 0x3F);
    }
    bits = 6;
    return 2 + ((v >> 2) & 0xF);
}

// Calls f with the channel count 1 to 4 as a compile-time constant (4 for anything above 3).
template <class F>
decltype(auto) with_channels(std::uint32_t channels, F&& f) {
    switch (channels) {
        case 1:
            return f(std::integral_constant<std::uint32_t, 1>{});
        case 2:
            return f(std::integral_constant<std::uint32_t, 2>{});
        case 3:
            return f(std::integral_constant<std::uint32_t, 3>{});
        default:
            return f(std::integral_constant<std::uint32_t, 4>{});
    }
}

// Bit p of the result is bit 31 - p of v: a position map's first bit is position 0.
inline std::uint32_t reverse32(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(v);
}

}  // namespace vell_detail

struct vell_handle {
    vell_image_info info;
    vell_reader* decoder;
    vell_read_state* dec_snapshot;
    vell_encoder* encoder;
    vell_encoder* enc_snapshot;
    std::uint8_t* previous;
    std::uint32_t lines;
    std::uint32_t image_bits;
    std::uint64_t image_bits_64;
};

namespace vell_detail {

// The line decoder for any x86-64, or the same code built for processors with BMI2 and LZCNT.
enum class DecodePath { plain, bmi2 };
// Whether this processor can run the path.
bool has_path(DecodePath path);
// vell_decode_line on the given path, which the processor must have.
std::uint32_t decode_line_on(vell_handle* handle, std::uint8_t* out, DecodePath path);

// Bridges from the block-level interface into the per-channel-count fast paths.
void reader_lock(vell_reader& r);
std::uint32_t decode_block(vell_reader& r, const vell_block_record& b);
void put_bits(vell_writer& w, std::uint32_t value, std::uint32_t n);
void writer_unlock(vell_writer& w);
void writer_flush(vell_writer& w);
void writer_header(vell_writer& w, const vell_image_info& info, const vell_dpcm& d);
void writer_run(vell_writer& w, std::uint32_t n);
void writer_pending_run(vell_encoder& enc);
// Size of an encoder's output buffer for lines of line_bytes.
std::uint32_t encoder_work_bytes(std::uint32_t line_bytes);
// Checks a colour setting for a stream of `channels` and makes its flags 0 or 1.
std::uint32_t check_dpcm(vell_dpcm& d, std::uint32_t channels);
// The position map of bumpy micro id 0, 1 or 2.
void writer_position_map(vell_writer& w, std::uint32_t micro, std::uint32_t mask);
void encode_block(vell_encoder& enc, const vell_block_record& b);
void search_block(vell_encoder& enc, const vell_block_record& b);

}  // namespace vell_detail
