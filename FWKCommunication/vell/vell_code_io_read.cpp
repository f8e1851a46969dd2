// VELL bit reader, one reader per stream item. Works bit by bit on the reader's buffer; the
// line decoder has its own windowed fast path over the same state. In callback form the items
// are read from what set_work and the last lock brought in.
#include <cstring>

#include "FWKCommunication/vell/vell_internal.h"
#include "FWKCommunication/vell/vell_lowlevel.h"

namespace {

using vell_detail::code_length;
using vell_detail::code_value;

// The next n bits (n at most 32) without consuming them; zeros past the valid bytes.
std::uint32_t peek(vell_reader& r, std::uint32_t n) {
    // bitpos counts from the start of the stream, while the buffer starts at stream byte base, so
    // the position must not lie before base.
    const std::uint64_t idx = r.state.bitpos / 8 - r.base;
    std::uint64_t v = 0;
    // Five bytes are needed because 32 bits that start at bit 7 of a byte reach 39 bits in.
    for (std::uint64_t i = idx; i < idx + 5; ++i) v = (v << 8) | (i < r.valid ? r.buffer[i] : 0u);
    // Drops the bits after the wanted ones. With bitpos % 8 = 3 and n = 7 the shift is 40 - 3 - 7
    // = 30, and the mask then removes the 3 bits already read.
    const std::uint32_t shift = 40 - static_cast<std::uint32_t>(r.state.bitpos % 8) - n;
    return static_cast<std::uint32_t>((v >> shift) & ((std::uint64_t{1} << n) - 1));
}

std::uint32_t take(vell_reader& r, std::uint32_t n) {
    const std::uint32_t v = peek(r, n);
    // The position moves on even past the valid bytes, where peek supplies zeros. That lets
    // callers read a whole item and test once with status.
    r.state.bitpos += n;
    return v;
}

// 11 when the bits read so far reach past the delivered data.
std::uint32_t status(const vell_reader& r) {
    // Ending exactly on the last valid bit is fine. With base 0 and 100 valid bytes, bitpos 800
    // passes and 801 does not.
    return r.state.bitpos > 8 * (r.base + r.valid) ? VELL_ERR_NEED_DATA : VELL_OK;
}

// Id by the code of its position: peek `bits`, give back what the code did not use.
std::uint32_t read_id(vell_reader& r, vell_id_list& list, std::uint32_t bits) {
    const std::uint32_t v = peek(r, bits);
    for (std::uint32_t pos = 0; pos < list.count; ++pos) {
        const std::uint32_t len = code_length(list.code[pos]);
        // Compares just the top len bits of the peeked value: with bits = 5 and a 2-bit code, v is
        // shifted right by 3. No code in the list may be longer than bits.
        if ((v >> (bits - len)) == code_value(list.code[pos])) {
            r.state.bitpos += len;
            return list.id_at[pos];
        }
    }
    return list.count;  // not reached: the position codes cover every value
}

std::uint32_t read_tab(vell_reader& r, std::uint32_t channel) {
    vell_id_list& list = r.state.tab[channel];
    const std::uint32_t id = read_id(r, list, 5);
    // The list changes only after the id is decoded, as in write_tabid. If the two sides updated
    // at different moments, later codes would map to other ids.
    vell_detail::mtf_move(list, id);
    return id;
}

// Reads a run of q zeros, a 1 bit and k low bits, giving index (q << k) + low. With k = 2 the bits
// 00110 give q = 2 and low = 2, so index 10, which is residual 5.
std::int8_t read_residual(vell_reader& r, std::uint32_t k) {
    const std::uint32_t head = peek(r, 7);
    std::uint32_t z;
    if (head == 0) {
        // Seven zeros mark the escape: 8 bits are skipped and the next byte holds the index minus
        // 1. A byte of 255 wraps to index 0.
        r.state.bitpos += 8;  // escape; its 1 bit is not checked
        z = (take(r, 8) + 1) & 0xFF;
    } else {
        // head has 7 significant bits in a 32-bit word, so 25 of the leading zeros are padding. It
        // is nonzero here, as __builtin_clz requires, and q is 0 to 6.
        const std::uint32_t q = static_cast<std::uint32_t>(__builtin_clz(head)) - 25;
        r.state.bitpos += q + 1;
        z = ((q << k) + (k ? take(r, k) : 0)) & 0xFF;
    }
    return vell_detail::residual_of_index(z);
}

void read_list(vell_reader& r, std::uint32_t k, std::int8_t* e, const std::uint8_t* pos,
               std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) e[pos[i]] = read_residual(r, k);
}

std::uint32_t read_class(vell_reader* r, vell_residuals e, const vell_detail::PositionList& l) {
    if (!r || !e) return VELL_ERR_ARGUMENT;
    // Positions outside the list have no code in the stream, so their residuals must already be
    // zero.
    std::memset(e, 0, sizeof(vell_residuals));
    for (std::uint32_t c = 0; c < r->channels; ++c) {
        // Each channel has its own list, and its tab id is the code parameter for all of that
        // channel's residuals. The micro id is not read here; the caller takes it first with
        // vell_code_io_read_microid.
        const std::uint32_t k = read_tab(*r, c);
        read_list(*r, k, e[c], l.pos, l.count);
    }
    return status(*r);
}

std::uint32_t read_bumpy(vell_reader* r, vell_residuals e, std::uint32_t* mask_out,
                         std::uint32_t kind) {
    if (!r || !e) return VELL_ERR_ARGUMENT;
    std::uint32_t mask = 0;
    if (kind == 3) {
        // The first bit in the stream belongs to position 0, but take returns it as the top bit,
        // hence the reversal.
        mask = vell_detail::reverse32(take(*r, 32));
    } else if (kind == 4) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            // Each symbol covers two positions, its high bit the first. The loop stops at three
            // zeros because 000 has no closing 1. For example 001 gives sym = 2, which sets
            // position 2 * i only.
            std::uint32_t sym = 0;  // the count of leading zeros: 1, 01, 001, 000
            while (sym < 3 && take(*r, 1) == 0) ++sym;
            mask |= ((sym >> 1) & 1u) << (2 * i);
            mask |= (sym & 1u) << (2 * i + 1);
        }
    } else {
        // Eleven groups of three make 33 positions, one more than a block has, so the last group
        // may use just its first two. In group 2, sym = 5 (binary 101) sets positions 6 and 8.
        for (std::uint32_t i = 0; i < 11; ++i) {
            std::uint32_t sym = 0;
            const std::uint32_t v = peek(*r, 4);
            for (; sym < 8; ++sym) {
                const std::uint32_t len = code_length(vell_bumpy5_code[sym]);
                if ((v >> (4 - len)) == code_value(vell_bumpy5_code[sym])) {
                    r->state.bitpos += len;
                    break;
                }
            }
            if (i == 10 && (sym & 1u)) return VELL_ERR_STREAM;  // position 32
            mask |= ((sym >> 2) & 1u) << (3 * i);
            mask |= ((sym >> 1) & 1u) << (3 * i + 1);
            if (i < 10) mask |= (sym & 1u) << (3 * i + 2);
        }
    }
    if (mask_out) *mask_out = mask;
    // One map serves all channels; each then has its own tab id and residuals for the same
    // positions.
    return read_class(r, e, vell_detail::positions_of(mask));
}

}  // namespace

std::uint32_t vell_code_io_readinit(vell_reader* r, vell_read_callback callback, void* user) {
    if (!r || !callback || !user) return VELL_ERR_ARGUMENT;
    *r = vell_reader{};
    // The lists must start in the same order as the writer's, which vell_code_io_writeinit sets
    // with the same function.
    vell_detail::init_lists(r->state);
    r->channels = 1;
    r->callback_form = true;
    r->callback = callback;
    r->user = user;
    return VELL_OK;
}

std::uint32_t vell_code_io_readinit_page(vell_reader* r, const vell_stream* stream) {
    if (!r || !stream || !stream->data) return VELL_ERR_ARGUMENT;
    *r = vell_reader{};
    vell_detail::init_lists(r->state);
    r->channels = 1;
    // All data is present from the start, so there is nothing more to fetch.
    r->end = true;
    r->buffer = const_cast<std::uint8_t*>(stream->data);
    r->valid = stream->length;
    r->capacity = stream->length;
    return VELL_OK;
}

std::uint32_t vell_code_io_read_header(vell_reader* r, vell_img_dimension* dims, vell_dpcm* dpcm) {
    if (!r || !dims || !dpcm) return VELL_ERR_ARGUMENT;
    std::uint8_t bytes[VELL_HEADER_BYTES];
    vell_stream s{bytes, VELL_HEADER_BYTES};
    if (r->callback_form) {
        // The header has to be the first thing read, and the callback must deliver it whole in one
        // call; a short count is an error.
        if (r->state.bitpos != 0 ||
            r->callback(bytes, VELL_HEADER_BYTES, r->user) != VELL_HEADER_BYTES)
            return VELL_ERR_HEADER;
    } else {
        if (r->state.bitpos != 0) return VELL_ERR_HEADER;
        s = {r->buffer, r->valid};
    }
    const std::uint32_t rc = vell_decode_header(&s, dims, dpcm);
    if (rc != VELL_OK) return rc;
    vell_image_info info{};
    if (vell_info_init(&info, *dims) != VELL_OK) return VELL_ERR_HEADER;
    std::uint32_t worst = 0;
    vell_get_worst_line_code_bytes(&worst, *dims);
    r->worst_line = worst;
    r->channels = info.channels;
    r->dpcm = *dpcm;
    r->state.bitpos = 8 * VELL_HEADER_BYTES;
    // In callback form the header went to a local array, so the work buffer will begin after it.
    // In page form the header is part of the buffer and base stays 0.
    if (r->callback_form) r->base = VELL_HEADER_BYTES;
    return VELL_OK;
}

std::uint32_t vell_code_io_read_set_work(vell_reader* r, std::uint8_t* buffer, std::uint32_t size) {
    if (!r) return VELL_ERR_ARGUMENT;
    if (!r->callback_form) return VELL_OK;
    if (!buffer || size == 0) return VELL_ERR_ARGUMENT;
    r->buffer = buffer;
    r->capacity = size;
    r->valid = 0;
    r->base = r->state.bitpos / 8;
    std::size_t got = r->callback(buffer, size, r->user);
    // A callback that reports more than it was asked for is held to the buffer size, so valid
    // never exceeds it.
    if (got > size) got = size;
    // A short count is taken as the end of the data, so the callback should fill the request
    // whenever more is to come.
    r->end = got < size;
    r->valid = got;
    return VELL_OK;
}

std::uint32_t vell_code_io_read(vell_reader* r, std::uint32_t* out, std::uint32_t n) {
    // For n = 0 the result is 0 and the position stays. On VELL_ERR_NEED_DATA the bits still count
    // as read, with zeros in place of the lacking ones.
    if (!r || !out || n > 16 || !r->buffer) return VELL_ERR_ARGUMENT;
    *out = n ? take(*r, n) : 0;
    return status(*r);
}

std::uint32_t vell_code_io_read_macroid(vell_reader* r, std::uint32_t* id) {
    if (!r || !id || !r->buffer) return VELL_ERR_ARGUMENT;
    *id = read_id(*r, r->state.macro, 4);
    vell_detail::mtf_move(r->state.macro, *id);
    return status(*r);
}

std::uint32_t vell_code_io_read_microid(vell_reader* r, std::uint32_t* id) {
    if (!r || !id || !r->buffer) return VELL_ERR_ARGUMENT;
    *id = read_id(*r, r->state.micro, 5);
    // Unlike the other lists, this one moves the follower of the id just read, not the id itself.
    // write_microid does the same and both must stay equal.
    vell_detail::mtf_move(r->state.micro, vell_detail::micro_follower(*id));
    return status(*r);
}

std::uint32_t vell_code_io_read_run(vell_reader* r, std::uint32_t* n) {
    if (!r || !n || !r->buffer) return VELL_ERR_ARGUMENT;
    std::uint32_t bits;
    *n = vell_detail::run_length(peek(*r, 8), bits);
    // The 8 peeked bits may reach beyond the code, so only the length that run_length reported is
    // consumed.
    r->state.bitpos += bits;
    return status(*r);
}

std::uint32_t vell_code_io_read_raw(vell_reader* r, std::uint8_t* out, std::uint32_t width) {
    if (!r || !out || !r->buffer || width > 32) return VELL_ERR_ARGUMENT;
    // A raw block takes 32 pixels in the stream whatever its width. With width 5 and 3 channels,
    // 96 bytes are read and the first 15 are stored.
    for (std::uint32_t i = 0; i < 32 * r->channels; ++i) {
        const auto b = static_cast<std::uint8_t>(take(*r, 8));
        if (i < width * r->channels) out[i] = b;
    }
    return status(*r);
}

std::uint32_t vell_code_io_read_flaterr(vell_reader* r, vell_residuals e) {
    if (!r || !e) return VELL_ERR_ARGUMENT;
    // A flat block has no residual data, so nothing is consumed.
    std::memset(e, 0, sizeof(vell_residuals));
    return VELL_OK;
}
std::uint32_t vell_code_io_read_normerr(vell_reader* r, vell_residuals e) {
    return read_class(r, e, vell_detail::kNorm);
}
std::uint32_t vell_code_io_read_s2aerr(vell_reader* r, vell_residuals e) {
    return read_class(r, e, vell_detail::kS2a);
}
std::uint32_t vell_code_io_read_s2berr(vell_reader* r, vell_residuals e) {
    return read_class(r, e, vell_detail::kS2b);
}
std::uint32_t vell_code_io_read_s3aerr(vell_reader* r, vell_residuals e) {
    return read_class(r, e, vell_detail::kS3a);
}
std::uint32_t vell_code_io_read_s3berr(vell_reader* r, vell_residuals e) {
    return read_class(r, e, vell_detail::kS3b);
}
std::uint32_t vell_code_io_read_s3cerr(vell_reader* r, vell_residuals e) {
    return read_class(r, e, vell_detail::kS3c);
}
std::uint32_t vell_code_io_read_bumpy3err(vell_reader* r, vell_residuals e, std::uint32_t* mask) {
    return read_bumpy(r, e, mask, 3);
}
std::uint32_t vell_code_io_read_bumpy4err(vell_reader* r, vell_residuals e, std::uint32_t* mask) {
    return read_bumpy(r, e, mask, 4);
}
std::uint32_t vell_code_io_read_bumpy5err(vell_reader* r, vell_residuals e, std::uint32_t* mask) {
    return read_bumpy(r, e, mask, 5);
}

// The caller supplies k here; no tab id is read and no list changes.
std::uint32_t vell_read_2err(vell_reader* r, std::uint32_t k, std::int8_t* e2) {
    if (!r || !e2 || k > 6) return VELL_ERR_ARGUMENT;
    e2[0] = read_residual(*r, k);
    e2[1] = read_residual(*r, k);
    return status(*r);
}

std::uint32_t vell_code_io_read_bmperr(vell_reader* r, std::uint32_t k, std::int8_t* e,
                                       const std::uint8_t* positions, std::uint32_t count) {
    if (!r || !e || !positions || k > 6 || count > 32) return VELL_ERR_ARGUMENT;
    // The positions are checked before any bit is consumed, so a bad list leaves the reader where
    // it was. Entries of e that are not listed keep their old values.
    for (std::uint32_t i = 0; i < count; ++i)
        if (positions[i] >= 32) return VELL_ERR_ARGUMENT;
    read_list(*r, k, e, positions, count);
    return status(*r);
}

std::uint32_t vell_code_io_read_lock(vell_reader* r) {
    if (!r || !r->buffer) return VELL_ERR_ARGUMENT;
    vell_detail::reader_lock(*r);
    return VELL_OK;
}

std::uint32_t vell_code_io_read_unlock(vell_reader* r) { return r ? VELL_OK : VELL_ERR_ARGUMENT; }

std::uint32_t vell_code_io_get_readbits_64(const vell_reader* r, std::uint64_t* out) {
    if (!r || !out) return VELL_ERR_ARGUMENT;
    *out = r->state.bitpos;
    return VELL_OK;
}

// Keeps the low 32 bits, so the count wraps after 512 MiB of stream; vell_code_io_get_readbits_64
// does not.
std::uint32_t vell_code_io_get_readbits(const vell_reader* r, std::uint32_t* out) {
    if (!r || !out) return VELL_ERR_ARGUMENT;
    *out = static_cast<std::uint32_t>(r->state.bitpos);
    return VELL_OK;
}
