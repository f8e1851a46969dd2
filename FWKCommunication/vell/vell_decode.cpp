// VELL decoder: reader, block decoder and the line interface.
//
// The reader keeps the bytes of the current line from its first byte on in one buffer that
// holds at least one worst-case line; bits past the delivered data read as zeros, and a line
// that touched them reports 11 instead of whatever those zeros decoded to.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FWKCommunication/vell/vell.h"
#include "FWKCommunication/vell/vell_internal.h"

namespace {

using vell_detail::code_length;
using vell_detail::code_value;

// Position lookups by peeked bits: position in the low byte, code length in the high byte.
template <std::size_t N>
std::array<std::uint16_t, (1u << N)> make_position_lut(const std::uint32_t* codes,
                                                       std::uint32_t count) {
    std::array<std::uint16_t, (1u << N)> lut{};
    for (std::uint32_t pos = 0; pos < count; ++pos) {
        const std::uint32_t len = code_length(codes[pos]);
        const std::uint32_t code = code_value(codes[pos]);
        for (std::uint32_t v = 0; v < (1u << N); ++v)
            if ((v >> (N - len)) == code) lut[v] = static_cast<std::uint16_t>(pos | (len << 8));
    }
    return lut;
}

// Built from the stream format's code tables at start-up.
const auto kMacroLut = make_position_lut<4>(vell_macro_id_table, 6);
const auto kMicroLut = make_position_lut<5>(vell_micro_id_table, 10);
const auto kTabLut = make_position_lut<5>(vell_tab_id_table, 7);
const auto kBumpy4Lut = make_position_lut<3>(vell_bumpy4_code, 4);
const auto kBumpy5Lut = make_position_lut<4>(vell_bumpy5_code, 8);

using vell_detail::kNorm;
using vell_detail::kS2a;
using vell_detail::kS2b;
using vell_detail::kS3a;
using vell_detail::kS3b;
using vell_detail::kS3c;
using vell_detail::PositionList;
using vell_detail::reverse32;

inline std::uint64_t load_be64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// MSB-first bit window over the reader's buffer.
struct BitIn {
    std::uint64_t win = 0;
    std::uint32_t nbits = 0;  // valid bits at the top of win, 0 to 63
    std::size_t pos = 0;      // next buffer byte to load; may run past `limit` (zeros)
    const std::uint8_t* buf = nullptr;
    std::size_t limit = 0;

    // Leaves at least 56 valid bits.
    inline void refill() {
        if (pos + 8 <= limit) [[likely]] {
            win |= load_be64(buf + pos) >> nbits;
            pos += (63 - nbits) >> 3;
            nbits |= 56;
        } else {
            refill_tail();
        }
    }
    void refill_tail() {
        while (nbits <= 56) {
            const std::uint64_t byte = pos < limit ? buf[pos] : 0;
            win |= byte << (56 - nbits);
            ++pos;
            nbits += 8;
        }
    }
    inline std::uint32_t peek(std::uint32_t n) const {
        return static_cast<std::uint32_t>(win >> (64 - n));
    }
    inline void skip(std::uint32_t n) {
        win <<= n;
        nbits -= n;
    }
    inline std::uint32_t take(std::uint32_t n) {
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }
    // One residual code with parameter k; needs 16 valid bits.
    inline std::int8_t residual(std::uint32_t k) {
        std::uint32_t z;
        if ((win >> 57) == 0) [[unlikely]] {
            z = (static_cast<std::uint32_t>(win >> 48) + 1) & 0xFF;
            skip(16);
        } else {
            const std::uint32_t q = static_cast<std::uint32_t>(__builtin_clzll(win));
            const std::uint32_t len = q + 1 + k;
            const std::uint32_t v = static_cast<std::uint32_t>(win >> (64 - len));
            z = (v + ((q - 1) << k)) & 0xFF;
            skip(len);
        }
        return vell_detail::residual_of_index(z);
    }
};

// Reads the codes of the listed positions of one channel.
inline void read_codes(BitIn& in, std::uint32_t k, const std::uint8_t* pos, std::uint32_t count,
                       std::int8_t* e) {
    std::uint32_t i = 0;
    for (; i + 3 <= count; i += 3) {
        in.refill();
        e[pos[i]] = in.residual(k);
        e[pos[i + 1]] = in.residual(k);
        e[pos[i + 2]] = in.residual(k);
    }
    if (i < count) {
        in.refill();
        for (; i < count; ++i) e[pos[i]] = in.residual(k);
    }
}

// Full 32 positions in order, straight into the row.
inline void read_all(BitIn& in, std::uint32_t k, std::int8_t* e) {
    for (std::uint32_t i = 0; i < 30; i += 3) {
        in.refill();
        e[i] = in.residual(k);
        e[i + 1] = in.residual(k);
        e[i + 2] = in.residual(k);
    }
    in.refill();
    e[30] = in.residual(k);
    e[31] = in.residual(k);
}

inline std::uint32_t read_tab(BitIn& in, vell_id_list& list) {
    const std::uint16_t entry = kTabLut[in.peek(5)];
    in.skip(entry >> 8);
    const std::uint32_t id = list.id_at[entry & 0xFF];
    vell_detail::mtf_move(list, id);
    return id;
}

struct LineContext {
    BitIn in;
    std::uint32_t run;
    vell_id_list* macro;
    vell_id_list* micro;
    vell_id_list* tab;
    const vell_dpcm* dpcm;
};

// The line decoder's window over the reader, from the reader's bit position on.
LineContext open_context(vell_reader& r) {
    LineContext lc;
    const std::uint64_t start_bits = r.state.bitpos - 8 * r.base;
    lc.in.buf = r.buffer;
    lc.in.limit = r.valid;
    lc.in.pos = static_cast<std::size_t>(start_bits / 8);
    lc.in.refill();
    lc.in.skip(static_cast<std::uint32_t>(start_bits % 8));
    lc.run = r.state.run_remaining;
    lc.macro = &r.state.macro;
    lc.micro = &r.state.micro;
    lc.tab = r.state.tab;
    lc.dpcm = &r.dpcm;
    return lc;
}

// Takes the window's position back into the reader unless the decode failed or ran past the
// delivered data (11 before any other failure).
std::uint32_t close_context(vell_reader& r, const LineContext& lc, std::uint32_t rc) {
    const std::uint64_t consumed = 8 * (r.base + lc.in.pos) - lc.in.nbits;
    if (consumed > 8 * (r.base + r.valid)) return VELL_ERR_NEED_DATA;
    if (rc != VELL_OK) return rc;
    r.state.bitpos = consumed;
    r.state.run_remaining = lc.run;
    return VELL_OK;
}

// Decodes one block of C channels; 0 or 4.
template <std::uint32_t C>
inline std::uint32_t vell_blk_dec_decode(LineContext& lc, std::uint8_t* X, const std::uint8_t* U,
                                         const std::uint8_t* L, const std::uint8_t* UL,
                                         std::uint32_t n) {
    BitIn& in = lc.in;
    in.refill();
    const std::uint16_t me = kMacroLut[in.peek(4)];
    in.skip(me >> 8);
    const std::uint32_t macro = lc.macro->id_at[me & 0xFF];
    vell_detail::mtf_move(*lc.macro, macro);
    if (macro == 3) {
        std::uint32_t bits;
        const std::uint32_t length = vell_detail::run_length(in.peek(8), bits);
        in.skip(bits);
        std::memcpy(X, U, n * C);
        lc.run = length - 1;
        return VELL_OK;
    }
    if (macro == 4) {
        constexpr std::uint32_t kBytes = 32 * C;
        std::uint8_t raw[kBytes];
        std::uint32_t i = 0;
        for (; i + 7 <= kBytes; i += 7) {
            in.refill();
            for (std::uint32_t j = 0; j < 7; ++j)
                raw[i + j] = static_cast<std::uint8_t>(in.take(8));
        }
        in.refill();
        for (; i < kBytes; ++i) raw[i] = static_cast<std::uint8_t>(in.take(8));
        std::memcpy(X, raw, n * C);
        return VELL_OK;
    }
    if (macro == 5) return VELL_ERR_STREAM;

    const std::uint16_t ue = kMicroLut[in.peek(5)];
    in.skip(ue >> 8);
    const std::uint32_t micro = lc.micro->id_at[ue & 0xFF];
    vell_detail::mtf_move(*lc.micro, vell_detail::micro_follower(micro));

    alignas(16) std::int8_t e[C][32];
    if (micro == 9) {
        for (std::uint32_t c = 0; c < C; ++c) {
            in.refill();
            const std::uint32_t k = read_tab(in, lc.tab[c]);
            read_all(in, k, e[c]);
        }
    } else {
        std::memset(e, 0, sizeof e);
        if (micro != 3) {
            PositionList bumpy;
            const PositionList* list;
            switch (micro) {
                case 4:
                    list = &kS2a;
                    break;
                case 5:
                    list = &kS2b;
                    break;
                case 6:
                    list = &kS3a;
                    break;
                case 7:
                    list = &kS3b;
                    break;
                case 8:
                    list = &kS3c;
                    break;
                default: {
                    std::uint32_t mask = 0;
                    in.refill();
                    if (micro == 0) {
                        mask = reverse32(in.take(32));
                    } else if (micro == 1) {
                        for (std::uint32_t i = 0; i < 16; ++i) {
                            const std::uint16_t b = kBumpy4Lut[in.peek(3)];
                            in.skip(b >> 8);
                            const std::uint32_t s = b & 0xFF;
                            mask |= ((s >> 1) & 1u) << (2 * i);
                            mask |= (s & 1u) << (2 * i + 1);
                        }
                    } else {
                        for (std::uint32_t i = 0; i < 11; ++i) {
                            const std::uint16_t b = kBumpy5Lut[in.peek(4)];
                            in.skip(b >> 8);
                            const std::uint32_t s = b & 0xFF;
                            if (i == 10 && (s & 1u)) return VELL_ERR_STREAM;  // position 32
                            mask |= ((s >> 2) & 1u) << (3 * i);
                            if (i < 10) mask |= (s & 1u) << (3 * i + 2);
                            mask |= ((s >> 1) & 1u) << (3 * i + 1);
                        }
                    }
                    bumpy = vell_detail::positions_of(mask);
                    list = &bumpy;
                    break;
                }
            }
            for (std::uint32_t c = 0; c < C; ++c) {
                in.refill();
                const std::uint32_t k = read_tab(in, lc.tab[c]);
                read_codes(in, k, list->pos, list->count, e[c]);
            }
        }
    }

    if constexpr (C > 1) {
        const vell_dpcm& d = *lc.dpcm;
        for (std::uint32_t c = 0; c < C; ++c) {
            if (c == d.reference || !d.flag[c]) continue;
            for (std::uint32_t p = 0; p < 32; ++p)
                e[c][p] = static_cast<std::int8_t>(static_cast<std::uint8_t>(e[c][p]) +
                                                   static_cast<std::uint8_t>(e[d.reference][p]));
        }
    }

    std::uint8_t x[C];
    if (macro == 2) {  // lft
        for (std::uint32_t c = 0; c < C; ++c) x[c] = L[c];
        for (std::uint32_t p = 0; p < n; ++p)
            for (std::uint32_t c = 0; c < C; ++c) {
                x[c] = static_cast<std::uint8_t>(x[c] + e[c][p]);
                X[p * C + c] = x[c];
            }
    } else if (macro == 0) {  // lin: X - U runs on as a left prediction
        for (std::uint32_t c = 0; c < C; ++c) x[c] = static_cast<std::uint8_t>(L[c] - UL[c]);
        for (std::uint32_t p = 0; p < n; ++p)
            for (std::uint32_t c = 0; c < C; ++c) {
                x[c] = static_cast<std::uint8_t>(x[c] + e[c][p]);
                X[p * C + c] = static_cast<std::uint8_t>(x[c] + U[p * C + c]);
            }
    } else {  // avg
        for (std::uint32_t c = 0; c < C; ++c) x[c] = L[c];
        for (std::uint32_t p = 0; p < n; ++p)
            for (std::uint32_t c = 0; c < C; ++c) {
                const std::uint32_t pred = (std::uint32_t{x[c]} + U[p * C + c] + 1) >> 1;
                x[c] = static_cast<std::uint8_t>(pred + static_cast<std::uint8_t>(e[c][p]));
                X[p * C + c] = x[c];
            }
    }
    return VELL_OK;
}

void vell_blk_dec_lock(vell_reader& r) {
    std::size_t start = static_cast<std::size_t>(r.state.bitpos / 8 - r.base);
    if (!r.callback_form) return;
    // Keep one worst-case line after the line start.
    if (r.capacity - start < r.worst_line && start > 0) {
        std::memmove(r.buffer, r.buffer + start, r.valid - start);
        r.valid -= start;
        r.base += start;
        start = 0;
    }
    if (!r.end && r.valid < r.capacity) {
        const std::size_t want = r.capacity - r.valid;
        std::size_t got = r.callback(r.buffer + r.valid, static_cast<std::uint32_t>(want), r.user);
        if (got > want) got = want;
        if (got < want) r.end = true;
        r.valid += got;
    }
}

template <std::uint32_t C>
std::uint32_t decode_line_blocks(vell_reader& r, const vell_image_info& info, std::uint8_t* out,
                                 const std::uint8_t* prev) {
    LineContext lc = open_context(r);

    const std::uint8_t zero[4] = {0, 0, 0, 0};
    const std::uint32_t blocks = info.blocks_per_line;
    std::uint32_t rc = VELL_OK;
    for (std::uint32_t b = 0; b < blocks;) {
        const std::size_t off = std::size_t{b} * 32 * C;
        if (lc.run > 0) {
            // The blocks of a run are copies of the line above: one copy for all of them.
            const std::uint32_t m = std::min(lc.run, blocks - b);
            const std::size_t end = b + m == blocks ? info.line_bytes : std::size_t{b + m} * 32 * C;
            std::memcpy(out + off, prev + off, end - off);
            lc.run -= m;
            b += m;
            continue;
        }
        const std::uint32_t n = b + 1 == blocks ? info.last_block_width : 32;
        const std::uint8_t* L = b ? out + off - C : zero;
        const std::uint8_t* UL = b ? prev + off - C : zero;
        rc = vell_blk_dec_decode<C>(lc, out + off, prev + off, L, UL, n);
        if (rc != VELL_OK) break;
        ++b;
    }
    return close_context(r, lc, rc);
}

std::uint32_t decode_line_impl(vell_handle* h, std::uint8_t* out, const std::uint8_t* prev) {
    vell_reader& r = *h->decoder;
    *h->dec_snapshot = r.state;
    vell_blk_dec_lock(r);
    const std::uint32_t rc = vell_detail::with_channels(h->info.channels, [&](auto c) {
        return decode_line_blocks<decltype(c)::value>(r, h->info, out, prev);
    });
    if (rc != VELL_OK) return rc;
    ++h->lines;
    h->image_bits += h->info.line_bytes * 8u;
    h->image_bits_64 += std::uint64_t{h->info.line_bytes} * 8;
    return VELL_OK;
}

void init_read_state(vell_read_state& s) {
    s = vell_read_state{};
    s.bitpos = 8 * VELL_HEADER_BYTES;
    vell_detail::init_lists(s);
}

// Makes the handle around a parsed header; the reader's buffer is set up by the caller.
vell_handle* make_handle(const vell_stream& header, vell_reader*& reader) {
    vell_img_dimension dims{};
    vell_dpcm dpcm{};
    if (vell_decode_header(&header, &dims, &dpcm) != VELL_OK) return nullptr;
    vell_image_info info{};
    if (vell_info_init(&info, dims) != VELL_OK) return nullptr;
    auto* h = static_cast<vell_handle*>(std::calloc(1, sizeof(vell_handle)));
    if (!h) return nullptr;
    h->info = info;
    h->decoder = static_cast<vell_reader*>(std::calloc(1, sizeof(vell_reader)));
    h->dec_snapshot = static_cast<vell_read_state*>(std::calloc(1, sizeof(vell_read_state)));
    h->previous = static_cast<std::uint8_t*>(std::calloc(info.line_bytes, 1));
    if (!h->decoder || !h->dec_snapshot || !h->previous) {
        vell_decode_free(h);
        return nullptr;
    }
    reader = h->decoder;
    init_read_state(reader->state);
    *h->dec_snapshot = reader->state;
    reader->channels = info.channels;
    reader->dpcm = dpcm;
    std::uint32_t worst = 0;
    vell_get_worst_line_code_bytes(&worst, dims);
    reader->worst_line = worst;
    return h;
}

}  // namespace

vell_handle* vell_decode_alloc(vell_read_callback callback, void* user) {
    if (!callback || !user) return nullptr;
    std::uint8_t header[VELL_HEADER_BYTES];
    if (callback(header, VELL_HEADER_BYTES, user) != VELL_HEADER_BYTES) return nullptr;
    const vell_stream hs{header, VELL_HEADER_BYTES};
    vell_reader* r = nullptr;
    vell_handle* h = make_handle(hs, r);
    if (!h) return nullptr;
    // Room for a few worst-case lines keeps the moves at line starts rare.
    const std::size_t fixed = vell_get_align(56) + vell_get_align(32) + 2 * vell_get_align(960) +
                              vell_get_align(h->info.line_bytes);
    const std::size_t small = fixed < 16384 ? 16384 - fixed : 0;
    r->capacity = std::max<std::size_t>({small, std::size_t{r->worst_line} * 3, 4096});
    r->buffer = static_cast<std::uint8_t*>(std::malloc(r->capacity));
    if (!r->buffer) {
        vell_decode_free(h);
        return nullptr;
    }
    r->callback_form = true;
    r->callback = callback;
    r->user = user;
    r->base = VELL_HEADER_BYTES;
    std::size_t got = callback(r->buffer, static_cast<std::uint32_t>(r->capacity), user);
    if (got > r->capacity) got = r->capacity;
    r->end = got < r->capacity;
    r->valid = got;
    return h;
}

vell_handle* vell_decode_alloc_page(const vell_stream* stream) {
    if (!stream || !stream->data || stream->length < VELL_HEADER_BYTES) return nullptr;
    vell_reader* r = nullptr;
    vell_handle* h = make_handle(*stream, r);
    if (!h) return nullptr;
    r->callback_form = false;
    r->end = true;
    r->buffer = const_cast<std::uint8_t*>(stream->data + VELL_HEADER_BYTES);
    r->valid = stream->length - VELL_HEADER_BYTES;
    r->capacity = r->valid;
    r->base = VELL_HEADER_BYTES;
    return h;
}

std::uint32_t vell_decode_line(vell_handle* handle, std::uint8_t* out) {
    if (!handle || !handle->decoder || !out) return VELL_ERR_ARGUMENT;
    const std::uint32_t rc = decode_line_impl(handle, out, handle->previous);
    if (rc == VELL_OK) std::memcpy(handle->previous, out, handle->info.line_bytes);
    return rc;
}

std::uint32_t vell_decode_line_nocopy(vell_handle* handle, std::uint8_t* out,
                                      const std::uint8_t* previous) {
    if (!handle || !handle->decoder || !out) return VELL_ERR_ARGUMENT;
    if (handle->lines == 0) previous = handle->previous;
    if (!previous) return VELL_ERR_ARGUMENT;
    return decode_line_impl(handle, out, previous);
}

std::uint32_t vell_decode_rewind(vell_handle* handle) {
    if (!handle || !handle->decoder || !handle->dec_snapshot) return VELL_ERR_ARGUMENT;
    handle->decoder->state = *handle->dec_snapshot;
    handle->decoder->end = !handle->decoder->callback_form;
    return VELL_OK;
}

void vell_decode_free(vell_handle* handle) {
    if (!handle) return;
    if (handle->decoder && handle->decoder->callback_form) std::free(handle->decoder->buffer);
    std::free(handle->decoder);
    std::free(handle->dec_snapshot);
    std::free(handle->previous);
    std::free(handle);
}

std::uint32_t vell_get_img_dimension(const vell_handle* handle, vell_img_dimension* dims) {
    if (!handle || !dims) return VELL_ERR_ARGUMENT;
    *dims = {handle->info.width, handle->info.height, handle->info.depth};
    return VELL_OK;
}

std::uint32_t vell_decode_alloc_bytes(std::uint32_t* out, vell_img_dimension values) {
    if (!out) return VELL_ERR_ARGUMENT;
    vell_image_info info{};
    std::uint32_t rc = vell_info_init(&info, values);
    if (rc != VELL_OK) return rc;
    std::uint32_t worst = 0;
    rc = vell_get_worst_line_code_bytes(&worst, values);
    if (rc != VELL_OK) return rc;
    const std::uint32_t blk = vell_get_align(960) + vell_get_align(worst);
    const std::uint32_t total = vell_get_align(56) + vell_get_align(32) + blk +
                                vell_get_align(960) + vell_get_align(info.line_bytes);
    *out = std::max<std::uint32_t>(total, 16384);
    return VELL_OK;
}

std::uint32_t vell_decode_alloc_page_bytes(std::uint32_t* out, vell_img_dimension values) {
    if (!out) return VELL_ERR_ARGUMENT;
    vell_image_info info{};
    const std::uint32_t rc = vell_info_init(&info, values);
    if (rc != VELL_OK) return rc;
    *out = vell_get_align(56) + vell_get_align(32) + vell_get_align(960) + vell_get_align(960) +
           vell_get_align(info.line_bytes);
    return VELL_OK;
}

std::uint32_t vell_get_readbits_64(const vell_handle* handle, std::uint64_t* out) {
    if (!handle || !out) return VELL_ERR_ARGUMENT;
    if (handle->decoder) {
        *out = handle->decoder->state.bitpos;
    } else if (handle->encoder) {
        *out = handle->image_bits_64;
    } else {
        return VELL_ERR_ARGUMENT;
    }
    return VELL_OK;
}

std::uint32_t vell_get_readbits(const vell_handle* handle, std::uint32_t* out) {
    if (!out) return VELL_ERR_ARGUMENT;
    std::uint64_t v = 0;
    const std::uint32_t rc = vell_get_readbits_64(handle, &v);
    if (rc == VELL_OK) *out = static_cast<std::uint32_t>(v);
    return rc;
}

namespace vell_detail {

void reader_lock(vell_reader& r) { vell_blk_dec_lock(r); }

template <std::uint32_t C>
std::uint32_t decode_block_c(vell_reader& r, const vell_block_record& b) {
    LineContext lc = open_context(r);
    lc.run = 0;
    const std::uint32_t rc =
        vell_blk_dec_decode<C>(lc, b.line, b.above, b.left, b.above_left, b.width);
    return close_context(r, lc, rc);
}

std::uint32_t decode_block(vell_reader& r, const vell_block_record& b) {
    if (r.state.run_remaining > 0) {
        std::memcpy(b.line, b.above, std::size_t{b.width} * r.channels);
        --r.state.run_remaining;
        return VELL_OK;
    }
    return with_channels(r.channels,
                         [&](auto c) { return decode_block_c<decltype(c)::value>(r, b); });
}

}  // namespace vell_detail
