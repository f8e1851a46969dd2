// VELL encoder: bit writer, residual candidates and parameter search, block encoder and the
// line interface.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FWKCommunication/vell/vell.h"
#include "FWKCommunication/vell/vell_internal.h"

namespace {

using vell_detail::code_length;
using vell_detail::code_value;

// ---- bit writer -------------------------------------------------------------------------

void store_word(vell_writer& w, std::uint32_t word) {
    // Counted before the error check, so the length from vell_get_writebits_64 keeps growing after
    // an output failure although no more bytes are stored.
    w.bytes_out += 4;
    if (w.error) return;
    if (w.fill + 4 > w.capacity) {
        // Whole buffers only: the capacity is a multiple of 4, so the buffer is exactly full.
        if (w.callback(w.buffer, w.fill, w.user) < w.fill) {
            w.error = VELL_ERR_OUTPUT;
            return;
        }
        w.fill = 0;
    }
    std::uint8_t* p = w.buffer + w.fill;
    // Most significant byte first, so the bytes come out in the same order as the bits were
    // written.
    p[0] = static_cast<std::uint8_t>(word >> 24);
    p[1] = static_cast<std::uint8_t>(word >> 16);
    p[2] = static_cast<std::uint8_t>(word >> 8);
    p[3] = static_cast<std::uint8_t>(word);
    w.fill += 4;
}

// value in n bits, n at most 32.
inline void vell_code_io_write(vell_writer& w, std::uint32_t value, std::uint32_t n) {
    w.bit_total += n;
    // On entry fewer than 32 bits are pending, so with n at most 32 they fit in 64. Value must
    // have no bits set above n, or it would damage the pending ones. Example: 30 pending and n = 8
    // give 38, so acc >> 6 is stored and 6 bits stay pending. Bits already stored remain above
    // these and are dropped by the cast to 32 bits.
    const std::uint64_t acc = (w.accumulator << n) | value;
    std::uint32_t used = w.used + n;
    if (used >= 32) {
        used -= 32;
        store_word(w, static_cast<std::uint32_t>(acc >> used));
    }
    w.accumulator = acc;
    w.used = used;
}

inline void write_code(vell_writer& w, std::uint32_t entry) {
    vell_code_io_write(w, code_value(entry), code_length(entry));
}

// The code depends on where the id stands in the list now, so it has to be written before the list
// is reordered. The id that moves is passed separately because for micro ids it is the one given
// by micro_follower, not always the id just written.
inline void write_id(vell_writer& w, vell_id_list& list, std::uint32_t id, std::uint32_t moved) {
    write_code(w, list.code[list.pos_of[id]]);
    vell_detail::mtf_move(list, moved);
}

// Hands over the waiting whole words, even when there are none, in which case the callback sees a
// length of 0. Bits of an unfinished word stay in the accumulator and continue on the next line.
void vell_code_io_write_unlock(vell_writer& w) {
    if (w.error) return;
    if (w.callback(w.buffer, w.fill, w.user) < w.fill) w.error = VELL_ERR_OUTPUT;
    w.fill = 0;
}

// Ends the stream: the stored words go first, then the pending bits padded with zeros to whole
// bytes. With used = 5 that is 1 byte. Neither bytes_out nor used changes, so the reported bit
// count leaves the padding out.
void vell_code_io_flush(vell_writer& w) {
    vell_code_io_write_unlock(w);
    if (w.error) return;
    std::uint8_t tail[4] = {0, 0, 0, 0};
    const std::uint32_t n = (w.used + 7) / 8;
    const std::uint32_t word =
        w.used ? static_cast<std::uint32_t>(w.accumulator << (32 - w.used)) : 0;
    for (std::uint32_t i = 0; i < n; ++i) tail[i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
    if (w.callback(tail, n, w.user) < n) w.error = VELL_ERR_OUTPUT;
}

void vell_code_io_write_header(vell_writer& w, const vell_image_info& info, const vell_dpcm& d) {
    vell_code_io_write(w, vell_detail::kMagic, 32);
    vell_code_io_write(w, info.width, 32);
    vell_code_io_write(w, info.height, 32);
    vell_code_io_write(w, info.depth, 16);
    // The flags must be 0 or 1 here, which check_dpcm ensures, or they would spill into their
    // neighbours. Reference 2 with flags 1, 1, 0, 0 gives 0x2000 + 0x800 + 0x400 = 0x2C00.
    vell_code_io_write(w,
                       (d.reference << 12) | (d.flag[0] << 11) | (d.flag[1] << 10) |
                           (d.flag[2] << 9) | (d.flag[3] << 8),
                       16);
    // Four more words bring the header to 256 bits, so the first block starts at byte 32.
    for (int i = 0; i < 4; ++i) vell_code_io_write(w, vell_detail::kMagic, 32);
}

void vell_code_io_write_run(vell_writer& w, std::uint32_t n) {
    if (n <= 17) {
        write_code(w, vell_run_table[n]);
    } else {
        // The 8-bit form starts with the bits 01 and holds n - 18 in the other six: 18 gives 0x40
        // and 81 gives 0x7F. A run of 82 would reach 0x80 and lose that prefix, hence the limit in
        // vell_blk_enc_encode.
        vell_code_io_write(w, 0x40 + (n - 18), 8);
    }
}

inline void write_residual(vell_writer& w, std::uint32_t k, std::int8_t e) {
    // The cast turns the signed residual into an index from 0 to 255, so -1 reads entry 255.
    write_code(w, vell_gc_table[k][static_cast<std::uint8_t>(e)]);
}

// ---- residual candidates and search --------------------------------------------------

std::uint32_t get_block_abssum(const std::int8_t* e) {
    std::uint32_t sum = 0;
    for (std::uint32_t p = 0; p < 32; ++p)
        sum += static_cast<std::uint32_t>(e[p] < 0 ? -e[p] : e[p]);
    return sum;
}

// Subtracts the reference channel's residuals modulo 256, so adding them back restores the exact
// values: 100 minus -100 is 200, kept as -56. It works in place and must run just once per
// candidate array.
template <std::uint32_t C>
void vell_color_dpcm(std::int8_t (&e)[4][32], const vell_dpcm& d) {
    if constexpr (C > 1) {
        for (std::uint32_t c = 0; c < C; ++c) {
            // The reference is left alone even if its own flag is set. Otherwise it would become 0
            // and the channels after it would lose their base.
            if (c == d.reference || !d.flag[c]) continue;
            for (std::uint32_t p = 0; p < 32; ++p)
                e[c][p] = static_cast<std::int8_t>(static_cast<std::uint8_t>(e[c][p]) -
                                                   static_cast<std::uint8_t>(e[d.reference][p]));
        }
    }
}

template <std::uint32_t C>
std::uint32_t colour_and_sum(vell_encoder& enc, std::uint32_t array, std::uint32_t* sums) {
    vell_color_dpcm<C>(enc.cand[array], enc.dpcm);
    std::uint32_t total = 0;
    for (std::uint32_t c = 0; c < C; ++c) {
        sums[c] = get_block_abssum(enc.cand[array][c]);
        total += sums[c];
    }
    return total;
}

// Residuals of all three predictors; positions past the block width stay 0.
template <std::uint32_t C>
void vell_all_dpcm(vell_encoder& enc, const std::uint8_t* X, const std::uint8_t* U,
                   const std::uint8_t* L, const std::uint8_t* UL, std::uint32_t n, bool lin,
                   bool avg) {
    std::memset(enc.cand, 0, sizeof enc.cand);
    for (std::uint32_t c = 0; c < C; ++c) {
        std::uint8_t xl = L[c], ul = UL[c];
        std::int8_t* lft_e = enc.cand[0][c];
        std::int8_t* lin_e = enc.cand[1][c];
        std::int8_t* avg_e = enc.cand[2][c];
        for (std::uint32_t p = 0; p < n; ++p) {
            const std::uint8_t x = X[p * C + c];
            const std::uint8_t u = U[p * C + c];
            lft_e[p] = static_cast<std::int8_t>(x - xl);
            if (lin) lin_e[p] = static_cast<std::int8_t>(x - (xl + u - ul));
            if (avg) avg_e[p] = static_cast<std::int8_t>(x - ((xl + u + 1) >> 1));
            // The current pixel becomes the left neighbour of the next one. L and UL serve only
            // the first position, which lies next to the previous block.
            xl = x;
            ul = u;
        }
    }
}

// The order of the tests decides the class. Few non-zero positions take a map (2) even if they fit
// a step-of-three pattern: 0x924 has 28 zeros and gives 2, not 8. Later, 20 or more zeros take map
// 1 before the step-of-two patterns are tried. What fits no pattern becomes 9 below 14 zeros,
// otherwise 0.
std::uint32_t search_id(std::uint32_t mask, std::uint32_t zero) {
    if (mask == 0) return 3;
    if (zero > 24) return 2;
    if ((mask & ~0x24924924u) == 0) return 8;
    if ((mask & ~0x49249249u) == 0) return 6;
    if ((mask & ~0x92492492u) == 0) return 7;
    if (zero >= 20) return 1;
    if ((mask & ~0x55555555u) == 0) return 4;
    if ((mask & ~0xAAAAAAAAu) == 0) return 5;
    if (zero < 14) return 9;
    return 0;
}

// A position counts as non-zero if its left difference is non-zero in at least one channel. Colour
// subtraction keeps this mask valid: a non-zero reference stays non-zero, and a zero reference
// changes nothing. Positions past the block width count as zero.
template <std::uint32_t C>
void set_answer_micid(vell_answer& a, const vell_encoder& enc) {
    std::uint32_t mask = 0;
    for (std::uint32_t p = 0; p < 32; ++p) {
        bool nz = false;
        for (std::uint32_t c = 0; c < C; ++c) nz |= enc.cand[0][c][p] != 0;
        mask |= std::uint32_t{nz} << p;
    }
    a.mask = mask;
    a.nonzero = static_cast<std::uint32_t>(__builtin_popcount(mask));
    a.zero = 32 - a.nonzero;
    // Dense start: the rest of the block does not matter.
    a.micro_id = __builtin_popcount(mask & 0xFFu) > 4 ? 9 : search_id(mask, a.zero);
}

// Picks k per channel from the mean magnitude over the positions that the class will write. A
// single residual of 9 in a map class gives 9 / 1, so contlut[9].
template <std::uint32_t C>
void set_answer_k(vell_answer& a) {
    std::uint32_t divisor;
    switch (a.micro_id) {
        case 4:
        case 5:
            divisor = 16;
            break;
        case 6:
        case 7:
            divisor = 11;
            break;
        case 8:
            divisor = 10;
            break;
        case 9:
            divisor = 32;
            break;
        default:
            // A flat block has no positions, so 1 avoids a division by zero.
            divisor = a.nonzero ? a.nonzero : 1;
            break;
    }
    for (std::uint32_t c = 0; c < C; ++c)
        a.k[c] = vell_detail::contlut[std::min<std::uint32_t>(a.sum[c] / divisor, 255)];
}

template <std::uint32_t C>
void vell_optimum_search(vell_encoder& enc, const std::uint8_t* X, const std::uint8_t* U,
                         const std::uint8_t* L, const std::uint8_t* UL, std::uint32_t n) {
    const std::uint32_t level = enc.level;
    vell_answer& a = enc.answer;
    // Level 3 computes left only, level 2 adds lin, and levels 1 and 0 also add avg. These
    // conditions must match the branches below, since a candidate that was not computed is all
    // zeros and would look like a perfect prediction.
    vell_all_dpcm<C>(enc, X, U, L, UL, n, level <= 2, level <= 1);
    set_answer_micid<C>(a, enc);
    a.macro_id = 2;
    a.array = 0;
    // Classes other than 9 leave out positions whose left difference is 0, so they are valid only
    // with the left candidate. Lin or avg may have non-zero residuals there, which would be lost.
    if (a.micro_id != 9 || level == VELL_LEVEL_LOW) {
        colour_and_sum<C>(enc, 0, a.sum);
    } else if (level == VELL_LEVEL_SOSO) {
        a.macro_id = 0;
        a.array = 1;
        colour_and_sum<C>(enc, 1, a.sum);
    } else {
        std::uint32_t s_lft[4] = {}, s_lin[4] = {}, s_avg[4] = {};
        const std::uint32_t t_lin = colour_and_sum<C>(enc, 1, s_lin);
        const std::uint32_t t_avg = colour_and_sum<C>(enc, 2, s_avg);
        std::uint32_t choice = 1;  // lin
        if (level == VELL_LEVEL_HIGH) {
            if (t_avg < t_lin) choice = 2;
        } else {
            // Only the lowest level number also weighs left against the other two. Ties go to lin,
            // then avg: with left 90, lin 90 and avg 95 the choice is lin.
            const std::uint32_t t_lft = colour_and_sum<C>(enc, 0, s_lft);
            if (t_avg < t_lin)
                choice = t_lft < t_avg ? 0 : 2;
            else
                choice = t_lft < t_lin ? 0 : 1;
        }
        a.array = choice;
        // Array index and macro id are numbered differently: arrays 0, 1, 2 (left, lin, avg) are
        // macro ids 2, 0, 1. Id 3 is taken by runs.
        a.macro_id = choice == 0 ? 2 : choice == 1 ? 0 : 1;
        const std::uint32_t* s = choice == 0 ? s_lft : choice == 1 ? s_lin : s_avg;
        std::copy(s, s + 4, a.sum);
    }
    set_answer_k<C>(a);
}

// ---- block encoder ---------------------------------------------------------------------

inline void write_position_map(vell_writer& w, std::uint32_t micro, std::uint32_t mask) {
    if (micro == 0) {
        // Bits leave from the top of the value, so the mask is reversed to send position 0 first.
        vell_code_io_write(w, vell_detail::reverse32(mask), 32);
    } else if (micro == 1) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            // The lower position of each pair is the high bit of the symbol, keeping the order of
            // the plain map.
            const std::uint32_t s = (((mask >> (2 * i)) & 1u) << 1) | ((mask >> (2 * i + 1)) & 1u);
            write_code(w, vell_bumpy4_code[s]);
        }
    } else {
        // The eleventh group covers positions 30 to 32, and shifting a 32-bit value by 32 would be
        // undefined. A mask of 1 gives symbol 4 followed by ten symbols 0.
        const std::uint64_t m = mask;  // position 32 reads as 0
        for (std::uint32_t i = 0; i < 11; ++i) {
            const std::uint32_t s = static_cast<std::uint32_t>((((m >> (3 * i)) & 1u) << 2) |
                                                               (((m >> (3 * i + 1)) & 1u) << 1) |
                                                               ((m >> (3 * i + 2)) & 1u));
            write_code(w, vell_bumpy5_code[s]);
        }
    }
}

// Writes the micro id, the position map if the class needs one, then for each channel its k and
// its residuals. All channels use the same positions.
template <std::uint32_t C>
void write_class(vell_encoder& enc) {
    vell_writer& w = enc.writer;
    const vell_answer& a = enc.answer;
    const std::uint32_t micro = a.micro_id;
    write_id(w, w.micro, micro, vell_detail::micro_follower(micro));
    // A flat block ends here: no k is written, so the k lists keep their order.
    if (micro == 3) return;
    vell_detail::PositionList bumpy{};
    const vell_detail::PositionList* list = nullptr;
    switch (micro) {
        case 9:
            list = &vell_detail::kNorm;
            break;
        case 4:
            list = &vell_detail::kS2a;
            break;
        case 5:
            list = &vell_detail::kS2b;
            break;
        case 6:
            list = &vell_detail::kS3a;
            break;
        case 7:
            list = &vell_detail::kS3b;
            break;
        case 8:
            list = &vell_detail::kS3c;
            break;
        default:
            write_position_map(w, micro, a.mask);
            // The list comes from the same mask as the map just written, so the residuals follow
            // the positions the map announces.
            bumpy = vell_detail::positions_of(a.mask);
            list = &bumpy;
            break;
    }
    const std::int8_t(&e)[4][32] = enc.cand[a.array];
    for (std::uint32_t c = 0; c < C; ++c) {
        const std::uint32_t k = a.k[c];
        write_id(w, w.tab[c], k, k);
        for (std::uint32_t i = 0; i < list->count; ++i) write_residual(w, k, e[c][list->pos[i]]);
    }
}

// A run is held back until a different block, a full count or the end of the image. It has to be
// written before the next block's macro id, or the blocks would be out of order.
void write_pending_run(vell_encoder& enc) {
    if (enc.run_count == 0) return;
    write_id(enc.writer, enc.writer.macro, 3, 3);
    vell_code_io_write_run(enc.writer, enc.run_count);
    enc.run_count = 0;
}

template <std::uint32_t C>
void vell_blk_enc_encode(vell_encoder& enc, const std::uint8_t* X, const std::uint8_t* U,
                         const std::uint8_t* L, const std::uint8_t* UL, std::uint32_t n) {
    // Equal blocks are only counted, and a run may go on across line ends. When 81 are waiting,
    // the next equal block is coded by the search instead, and a new run can start after it: 100
    // equal blocks become a run of 81, one searched block and a run of 18.
    if (enc.run_count < 81 && std::memcmp(X, U, n * C) == 0) {
        ++enc.run_count;
        return;
    }
    write_pending_run(enc);
    vell_optimum_search<C>(enc, X, U, L, UL, n);
    write_id(enc.writer, enc.writer.macro, enc.answer.macro_id, enc.answer.macro_id);
    write_class<C>(enc);
}

template <std::uint32_t C>
void encode_blocks(vell_encoder& enc, const vell_image_info& info, const std::uint8_t* line,
                   const std::uint8_t* prev) {
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    const std::uint32_t blocks = info.blocks_per_line;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::size_t off = std::size_t{b} * 32 * C;
        const std::uint32_t n = b + 1 == blocks ? info.last_block_width : 32;
        // The first block of a line has no left neighbours, so zeros stand in for both. Other
        // blocks take the pixel just before them in the current line and in the line above.
        vell_blk_enc_encode<C>(enc, line + off, prev + off, b ? line + off - C : zero,
                               b ? prev + off - C : zero, n);
    }
}

std::uint32_t encode_line_impl(vell_handle* h, const std::uint8_t* line, const std::uint8_t* prev) {
    vell_encoder& enc = *h->encoder;
    *h->enc_snapshot = enc;
    if (enc.level > VELL_LEVEL_LOW) return VELL_ERR_LEVEL;
    if (h->lines == 0) vell_code_io_write_header(enc.writer, h->info, enc.dpcm);
    // Turns the run-time channel count into a template argument, so the pixel loops are compiled
    // for a fixed C.
    vell_detail::with_channels(h->info.channels, [&](auto c) {
        encode_blocks<decltype(c)::value>(enc, h->info, line, prev);
    });
    if (h->lines + 1 == h->info.height) {
        // The last run must enter the bit stream before the flush pads it to whole bytes.
        write_pending_run(enc);
        vell_code_io_flush(enc.writer);
    }
    // Each successful line leaves the buffer empty. This is why a snapshot can copy just the
    // buffer pointer and not the contents.
    vell_code_io_write_unlock(enc.writer);
    // Writer errors are noticed only here, after the whole line has been processed. The error
    // stays set until vell_encode_rewind, which must come before the next line call, because that
    // call overwrites the snapshot with the failed state.
    if (enc.writer.error) return enc.writer.error;
    ++h->lines;
    h->image_bits += h->info.line_bytes * 8u;
    h->image_bits_64 += std::uint64_t{h->info.line_bytes} * 8;
    return VELL_OK;
}

}  // namespace

vell_handle* vell_encode_alloc(vell_img_dimension values, vell_write_callback callback,
                               void* user) {
    if (!callback || !user) return nullptr;
    vell_image_info info{};
    if (vell_info_init(&info, values) != VELL_OK) return nullptr;
    auto* h = static_cast<vell_handle*>(std::calloc(1, sizeof(vell_handle)));
    if (!h) return nullptr;
    h->info = info;
    h->encoder = static_cast<vell_encoder*>(std::calloc(1, sizeof(vell_encoder)));
    h->enc_snapshot = static_cast<vell_encoder*>(std::calloc(1, sizeof(vell_encoder)));
    // The zeroed row acts as the line above the first line.
    h->previous = static_cast<std::uint8_t*>(std::calloc(info.line_bytes, 1));
    if (!h->encoder || !h->enc_snapshot || !h->previous) {
        // Everything comes from calloc, so pointers not yet set are null and vell_encode_free can
        // handle a half-built handle.
        vell_encode_free(h);
        return nullptr;
    }
    vell_encoder& enc = *h->encoder;
    enc.level = VELL_LEVEL_SOSO;
    vell_writer& w = enc.writer;
    w.callback = callback;
    w.user = user;
    w.channels = info.channels;
    vell_detail::init_lists(w);
    w.capacity = vell_detail::encoder_work_bytes(info.line_bytes);
    w.buffer = static_cast<std::uint8_t*>(std::malloc(w.capacity));
    if (!w.buffer) {
        vell_encode_free(h);
        return nullptr;
    }
    *h->enc_snapshot = enc;
    return h;
}

// The level is not part of the header, so it may change between lines. A rewind brings back the
// level held in the snapshot.
std::uint32_t vell_encode_set_level(vell_handle* handle, std::uint32_t level) {
    if (!handle || !handle->encoder) return VELL_ERR_ARGUMENT;
    if (level > VELL_LEVEL_LOW) return VELL_ERR_LEVEL;
    handle->encoder->level = level;
    return VELL_OK;
}

std::uint32_t vell_encode_set_dpcm(vell_handle* handle, vell_dpcm dpcm) {
    if (!handle || !handle->encoder) return VELL_ERR_ARGUMENT;
    // This also turns the flags in the local copy into 0 or 1, so it must come before the copy is
    // stored.
    const std::uint32_t rc = vell_detail::check_dpcm(dpcm, handle->info.channels);
    if (rc != VELL_OK) return rc;
    // The header carries the setting; changing it later would make the stream undecodable.
    if (handle->lines > 0) return VELL_ERR_DPCM;
    handle->encoder->dpcm = dpcm;
    return VELL_OK;
}

std::uint32_t vell_encode_line(vell_handle* handle, const std::uint8_t* line) {
    if (!handle || !handle->encoder || !line) return VELL_ERR_ARGUMENT;
    const std::uint32_t rc = encode_line_impl(handle, line, handle->previous);
    // The row is kept only on success. After a failure and a rewind the same line can be passed
    // again and is predicted from the same row above.
    if (rc == VELL_OK) std::memcpy(handle->previous, line, handle->info.line_bytes);
    return rc;
}

// The caller supplies the row above, which is ignored for the first line in favour of the zeroed
// one. The handle's own row is not updated here, so a later vell_encode_line would predict from an
// older row.
std::uint32_t vell_encode_line_nocopy(vell_handle* handle, const std::uint8_t* line,
                                      const std::uint8_t* previous) {
    if (!handle || !handle->encoder || !line) return VELL_ERR_ARGUMENT;
    if (handle->lines == 0) previous = handle->previous;
    if (!previous) return VELL_ERR_ARGUMENT;
    return encode_line_impl(handle, line, previous);
}

// Each line call takes its own snapshot first, so one taken here lasts only until the next line.
std::uint32_t vell_encode_snapshoot(vell_handle* handle) {
    if (!handle || !handle->encoder || !handle->enc_snapshot) return VELL_ERR_ARGUMENT;
    *handle->enc_snapshot = *handle->encoder;
    return VELL_OK;
}

// Restores bit position, id lists, pending run and settings. Bytes already passed to the callback
// are not taken back, and the line count in the handle stays as it is.
std::uint32_t vell_encode_rewind(vell_handle* handle) {
    if (!handle || !handle->encoder || !handle->enc_snapshot) return VELL_ERR_ARGUMENT;
    *handle->encoder = *handle->enc_snapshot;
    return VELL_OK;
}

void vell_encode_free(vell_handle* handle) {
    if (!handle) return;
    // The snapshot holds the same buffer pointer, so the buffer is freed once, through the
    // encoder, and before the encoder itself goes.
    if (handle->encoder) std::free(handle->encoder->writer.buffer);
    std::free(handle->encoder);
    std::free(handle->enc_snapshot);
    std::free(handle->previous);
    std::free(handle);
}

std::uint32_t vell_encode_alloc_bytes(std::uint32_t* out, vell_img_dimension values) {
    if (!out) return VELL_ERR_ARGUMENT;
    vell_image_info info{};
    const std::uint32_t rc = vell_info_init(&info, values);
    if (rc != VELL_OK) return rc;
    // Only the aligned row size depends on the image. Smaller totals are raised to 16384.
    const std::uint32_t total = vell_get_align(56) + vell_get_align(32) + vell_get_align(2152) +
                                vell_get_align(1640) + vell_get_align(info.line_bytes);
    *out = std::max<std::uint32_t>(total, 16384);
    return VELL_OK;
}

std::uint32_t vell_get_writebits_64(const vell_handle* handle, std::uint64_t* out) {
    if (!handle || !out) return VELL_ERR_ARGUMENT;
    if (handle->encoder) {
        // Whole stored words plus the pending bits. One zero block makes 32 header bytes and 5
        // bits, so 261. A decoder handle reports the bits of decoded image data instead.
        const vell_writer& w = handle->encoder->writer;
        *out = 8 * w.bytes_out + w.used;
    } else if (handle->decoder) {
        *out = handle->image_bits_64;
    } else {
        return VELL_ERR_ARGUMENT;
    }
    return VELL_OK;
}

std::uint32_t vell_get_writebits(const vell_handle* handle, std::uint32_t* out) {
    if (!out) return VELL_ERR_ARGUMENT;
    std::uint64_t v = 0;
    const std::uint32_t rc = vell_get_writebits_64(handle, &v);
    // Keeps the low 32 bits, so the result wraps for streams of 2^32 bits or more.
    if (rc == VELL_OK) *out = static_cast<std::uint32_t>(v);
    return rc;
}

namespace vell_detail {

std::uint32_t encoder_work_bytes(std::uint32_t line_bytes) {
    // Signed 64-bit arithmetic lets a wide row make the rest negative instead of wrapping to a
    // huge size, and the floor of 512 then applies. The result must stay a multiple of 4 for
    // store_word.
    const std::int64_t rest = 16384 - std::int64_t{vell_get_align(56)} - vell_get_align(32) -
                              2 * std::int64_t{vell_get_align(1640)} - vell_get_align(line_bytes);
    return rest > 512 ? static_cast<std::uint32_t>(rest) : 512;
}

std::uint32_t check_dpcm(vell_dpcm& d, std::uint32_t channels) {
    if (d.reference > 3) return VELL_ERR_DPCM;
    for (auto& f : d.flag) f = f ? 1 : 0;
    // A reference beyond the channel count is accepted only if no used channel refers to it: with
    // 3 channels, reference 3 and flag[0] set is refused. With one channel the flags have no
    // effect.
    if (channels > 1 && d.reference >= channels)
        for (std::uint32_t c = 0; c < channels; ++c)
            if (d.flag[c]) return VELL_ERR_DPCM;
    return VELL_OK;
}

void put_bits(vell_writer& w, std::uint32_t value, std::uint32_t n) {
    vell_code_io_write(w, value, n);
}
void writer_unlock(vell_writer& w) { vell_code_io_write_unlock(w); }
void writer_flush(vell_writer& w) { vell_code_io_flush(w); }
void writer_header(vell_writer& w, const vell_image_info& info, const vell_dpcm& d) {
    vell_code_io_write_header(w, info, d);
}
void writer_run(vell_writer& w, std::uint32_t n) { vell_code_io_write_run(w, n); }
void writer_pending_run(vell_encoder& enc) { write_pending_run(enc); }
void writer_position_map(vell_writer& w, std::uint32_t micro, std::uint32_t mask) {
    write_position_map(w, micro, mask);
}

// A block equal to the one above only raises run_count, so no bits appear until writer_pending_run
// or a different block.
void encode_block(vell_encoder& enc, const vell_block_record& b) {
    with_channels(b.channels, [&](auto c) {
        vell_blk_enc_encode<decltype(c)::value>(enc, b.line, b.above, b.left, b.above_left,
                                                b.width);
    });
}

// Leaves its result in enc.answer and enc.cand and writes nothing.
void search_block(vell_encoder& enc, const vell_block_record& b) {
    with_channels(b.channels, [&](auto c) {
        vell_optimum_search<decltype(c)::value>(enc, b.line, b.above, b.left, b.above_left,
                                                b.width);
    });
}

}  // namespace vell_detail
