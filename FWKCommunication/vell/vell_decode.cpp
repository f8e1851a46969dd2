// VELL decoder: reader, block decoder and the line interface.
//
// The reader keeps the bytes of the current line from its first byte on in one buffer that
// holds at least one worst-case line; bits past the delivered data read as zeros, and a line
// that touched them reports 11 instead of whatever those zeros decoded to.
#include <cpuid.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FWKCommunication/vell/vell.h"
#include "FWKCommunication/vell/vell_decode_block.h"
#include "FWKCommunication/vell/vell_internal.h"

namespace {

using vell_detail::BitIn;
using vell_detail::BlockState;

// The window and block state over the reader, from the reader's bit position on.
[[gnu::always_inline]] inline BitIn open_window(const vell_reader& r) {
    BitIn in;
    // bitpos counts bits from the start of the whole stream, while buffer[0] holds stream byte
    // base. With base 32 and bitpos 275 the line starts 19 bits into the buffer: pos becomes 2 and
    // 3 more bits are skipped.
    const std::uint64_t start_bits = r.state.bitpos - 8 * r.base;
    in.buf = r.buffer;
    in.limit = r.valid;
    in.pos = static_cast<std::size_t>(start_bits / 8);
    in.refill();
    in.skip(static_cast<std::uint32_t>(start_bits % 8));
    return in;
}

BlockState open_state(vell_reader& r) {
    // The run is copied, but the lists are pointers into the reader, so a block's list moves reach
    // r.state at once, even on a line that later fails. That is why a failed line has to be
    // rewound from the snapshot before a retry.
    return {r.state.run_remaining, &r.state.macro, &r.state.micro, r.state.tab, &r.dpcm};
}

// Takes the window's position back into the reader unless the decode failed or ran past the
// delivered data (11 before any other failure).
[[gnu::always_inline]] inline std::uint32_t close_window(vell_reader& r, const BitIn& in,
                                                         const BlockState& s, std::uint32_t rc) {
    // in.pos is the next byte to load and nbits counts loaded bits not yet used: base 32, pos 8
    // and nbits 45 give 8 * 40 - 45 = 275.
    const std::uint64_t consumed = 8 * (r.base + in.pos) - in.nbits;
    // Ending exactly on the last delivered bit still counts as success; only bits beyond it ask
    // for more data. The test precedes rc because the zeros read there can themselves form an
    // invalid code.
    if (consumed > 8 * (r.base + r.valid)) return VELL_ERR_NEED_DATA;
    if (rc != VELL_OK) return rc;
    r.state.bitpos = consumed;
    r.state.run_remaining = s.run;
    return VELL_OK;
}

void vell_blk_dec_lock(vell_reader& r) {
    // start is the byte holding the next unread bit, so a line that begins mid-byte keeps that
    // byte. close_window accepts no position past valid, hence start does not exceed valid.
    std::size_t start = static_cast<std::size_t>(r.state.bitpos / 8 - r.base);
    if (!r.callback_form) return;
    // Keep one worst-case line after the line start.
    if (r.capacity - start < r.worst_line && start > 0) {
        // Source and target can overlap, hence memmove. base grows by what valid loses, so bitpos
        // still names the same bit: start 300 with valid 1000 and base 32 leaves 700 bytes at base
        // 332. Only bytes before this line's start are dropped, which keeps a rewind to that start
        // possible.
        std::memmove(r.buffer, r.buffer + start, r.valid - start);
        r.valid -= start;
        r.base += start;
        start = 0;
    }
    if (!r.end && r.valid < r.capacity) {
        const std::size_t want = r.capacity - r.valid;
        std::size_t got = r.callback(r.buffer + r.valid, static_cast<std::uint32_t>(want), r.user);
        if (got > want) got = want;
        // A short answer is taken as the end of the data and stops further calls;
        // vell_decode_rewind clears the flag so that a feed which has grown is asked again.
        if (got < want) r.end = true;
        r.valid += got;
    }
}

// Walks the line from left to right with the window and the run count held as locals. A run may
// come in from an earlier line through s.run, and what the line does not use up goes back to the
// reader for the next one.
template <std::uint32_t C>
[[gnu::always_inline]] inline std::uint32_t decode_line_blocks(vell_reader& r,
                                                               const vell_image_info& info,
                                                               std::uint8_t* out,
                                                               const std::uint8_t* prev) {
    BitIn in = open_window(r);
    BlockState s = open_state(r);

    const std::uint8_t zero[4] = {0, 0, 0, 0};
    const std::uint32_t blocks = info.blocks_per_line;
    std::uint32_t rc = VELL_OK;
    for (std::uint32_t b = 0; b < blocks;) {
        const std::size_t off = std::size_t{b} * 32 * C;
        if (s.run > 0) {
            // The blocks of a run are copies of the line above: one copy for all of them.
            const std::uint32_t m = std::min(s.run, blocks - b);
            // The last block may be narrower than 32 pixels, so a copy reaching it stops at
            // line_bytes. For 70 pixels of 3 channels, a run over blocks 1 and 2 copies bytes 96
            // to 209, not up to 287.
            const std::size_t end = b + m == blocks ? info.line_bytes : std::size_t{b + m} * 32 * C;
            std::memcpy(out + off, prev + off, end - off);
            s.run -= m;
            b += m;
            continue;
        }
        const std::uint32_t n = b + 1 == blocks ? info.last_block_width : 32;
        // L is the last decoded pixel of the block before, so blocks must be decoded in order; the
        // first block uses zeros for both neighbours.
        const std::uint8_t* L = b ? out + off - C : zero;
        const std::uint8_t* UL = b ? prev + off - C : zero;
        rc = vell_detail::decode_block<C>(in, s, out + off, prev + off, L, UL, n);
        if (rc != VELL_OK) break;
        ++b;
    }
    return close_window(r, in, s, rc);
}

// The line decoder built twice from the same source: for any x86-64, and with the shifts by a
// register count and the leading-zero count of BMI2 and LZCNT, which the residual codes use for
// every code.
std::uint32_t decode_line_plain(vell_reader& r, const vell_image_info& info, std::uint8_t* out,
                                const std::uint8_t* prev) {
    switch (info.channels) {
        case 1:
            return decode_line_blocks<1>(r, info, out, prev);
        case 2:
            return decode_line_blocks<2>(r, info, out, prev);
        case 3:
            return decode_line_blocks<3>(r, info, out, prev);
        default:
            return decode_line_blocks<4>(r, info, out, prev);
    }
}

// decode_line_blocks is forced inline, so its body is compiled here with this function's
// instruction set. It may be called only after best_path or has_path has confirmed that the
// processor supports it.
[[gnu::target("bmi,bmi2,lzcnt")]] std::uint32_t decode_line_bmi2(vell_reader& r,
                                                                 const vell_image_info& info,
                                                                 std::uint8_t* out,
                                                                 const std::uint8_t* prev) {
    switch (info.channels) {
        case 1:
            return decode_line_blocks<1>(r, info, out, prev);
        case 2:
            return decode_line_blocks<2>(r, info, out, prev);
        case 3:
            return decode_line_blocks<3>(r, info, out, prev);
        default:
            return decode_line_blocks<4>(r, info, out, prev);
    }
}

std::uint32_t decode_line_impl(vell_handle* h, std::uint8_t* out, const std::uint8_t* prev,
                               vell_detail::DecodePath path) {
    // The snapshot holds the read state at the line's start and is taken before any block can
    // change it; the buffer is not part of it.
    vell_reader& r = *h->decoder;
    *h->dec_snapshot = r.state;
    vell_blk_dec_lock(r);
    const std::uint32_t rc = path == vell_detail::DecodePath::bmi2
                                 ? decode_line_bmi2(r, h->info, out, prev)
                                 : decode_line_plain(r, h->info, out, prev);
    if (rc != VELL_OK) return rc;
    ++h->lines;
    h->image_bits += h->info.line_bytes * 8u;
    h->image_bits_64 += std::uint64_t{h->info.line_bytes} * 8;
    return VELL_OK;
}

// LZCNT from CPUID's extended leaf: clang's __builtin_cpu_supports has no name for it.
bool has_lzcnt() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & bit_LZCNT) != 0;
}

vell_detail::DecodePath best_path() {
    // Worked out once, on the first call. All three features are required because decode_line_bmi2
    // is compiled for all of them together.
    static const bool has =
        (__builtin_cpu_init(), __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                                   has_lzcnt());
    return has ? vell_detail::DecodePath::bmi2 : vell_detail::DecodePath::plain;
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
    // calloc leaves the pointers null and callback_form false, so vell_decode_free can take a
    // handle that is only partly built.
    auto* h = static_cast<vell_handle*>(std::calloc(1, sizeof(vell_handle)));
    if (!h) return nullptr;
    h->info = info;
    h->decoder = static_cast<vell_reader*>(std::calloc(1, sizeof(vell_reader)));
    h->dec_snapshot = static_cast<vell_read_state*>(std::calloc(1, sizeof(vell_read_state)));
    // All zeros, because the first line is predicted from this as its line above.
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
    // For 33 pixels of 24 bits fixed is 56 + 32 + 1920 + 104 = 2112, leaving 14272 bytes. The
    // comparison keeps the unsigned difference from wrapping when fixed exceeds 16384.
    const std::size_t small = fixed < 16384 ? 16384 - fixed : 0;
    // At least three worst-case lines, so the lock finds room for one after moving the line start
    // to the front.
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
    // Borrowed, not copied: the caller's stream has to stay in place until the handle is freed.
    // The cast only fits the field's type, as the page form neither writes nor frees the buffer.
    r->buffer = const_cast<std::uint8_t*>(stream->data + VELL_HEADER_BYTES);
    r->valid = stream->length - VELL_HEADER_BYTES;
    r->capacity = r->valid;
    r->base = VELL_HEADER_BYTES;
    return h;
}

std::uint32_t vell_decode_line(vell_handle* handle, std::uint8_t* out) {
    if (!handle || !handle->decoder || !out) return VELL_ERR_ARGUMENT;
    return vell_detail::decode_line_on(handle, out, best_path());
}

// previous must hold the whole line decoded just before. handle->previous is not updated here, so
// a later vell_decode_line on this handle would predict from an older line.
std::uint32_t vell_decode_line_nocopy(vell_handle* handle, std::uint8_t* out,
                                      const std::uint8_t* previous) {
    if (!handle || !handle->decoder || !out) return VELL_ERR_ARGUMENT;
    if (handle->lines == 0) previous = handle->previous;
    if (!previous) return VELL_ERR_ARGUMENT;
    return decode_line_impl(handle, out, previous, best_path());
}

std::uint32_t vell_decode_rewind(vell_handle* handle) {
    if (!handle || !handle->decoder || !handle->dec_snapshot) return VELL_ERR_ARGUMENT;
    // Returns to the start of the line tried last. Line count, bit totals and handle->previous are
    // left alone, which suits a failed line, since it changed none of them.
    handle->decoder->state = *handle->dec_snapshot;
    handle->decoder->end = !handle->decoder->callback_form;
    return VELL_OK;
}

void vell_decode_free(vell_handle* handle) {
    if (!handle) return;
    // Only the callback form owns its buffer, and the flag sits in the decoder, so this comes
    // before the decoder is freed.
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

bool has_path(DecodePath path) { return path == DecodePath::plain || best_path() == path; }

std::uint32_t decode_line_on(vell_handle* handle, std::uint8_t* out, DecodePath path) {
    // handle->previous is replaced only after success, so a retry after a rewind still has the
    // right line above, even though out may be partly overwritten.
    const std::uint32_t rc = decode_line_impl(handle, out, handle->previous, path);
    if (rc == VELL_OK) std::memcpy(handle->previous, out, handle->info.line_bytes);
    return rc;
}

template <std::uint32_t C>
std::uint32_t decode_block_c(vell_reader& r, const vell_block_record& b) {
    BitIn in = open_window(r);
    BlockState s = open_state(r);
    s.run = 0;
    const std::uint32_t rc =
        vell_detail::decode_block<C>(in, s, b.line, b.above, b.left, b.above_left, b.width);
    return close_window(r, in, s, rc);
}

std::uint32_t decode_block(vell_reader& r, const vell_block_record& b) {
    // A block inside a run takes no bits. Nothing here fills the buffer or takes a snapshot, so
    // the caller runs reader_lock at the line's start.
    if (r.state.run_remaining > 0) {
        std::memcpy(b.line, b.above, std::size_t{b.width} * r.channels);
        --r.state.run_remaining;
        return VELL_OK;
    }
    return with_channels(r.channels,
                         [&](auto c) { return decode_block_c<decltype(c)::value>(r, b); });
}

}  // namespace vell_detail
