// VELL block decoder and block encoder: the per-block layer between the line interface and the
// bit reader and writer. Blocks go through the same fast paths as whole lines.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FWKCommunication/vell/vell_internal.h"
#include "FWKCommunication/vell/vell_lowlevel.h"

namespace {

// A block covers at most 32 pixels, so a narrower one passes with its real width, while an empty
// one or one with another channel count than the stream is refused.
bool record_ok(const vell_block_record* b, std::uint32_t channels) {
    return b && b->line && b->above && b->channels == channels && b->width >= 1 && b->width <= 32;
}

}  // namespace

// ---- block decoder ---------------------------------------------------------------------------

vell_reader* vell_blk_dec_alloc(vell_read_callback callback, void* user) {
    auto* r = static_cast<vell_reader*>(std::calloc(1, sizeof(vell_reader)));
    // A failed init, such as a null callback or a null user pointer, frees the reader here, so the
    // caller gets either a usable reader or null.
    if (r && vell_code_io_readinit(r, callback, user) != VELL_OK) {
        std::free(r);
        return nullptr;
    }
    return r;
}

// The reader borrows the stream's bytes instead of copying them, so that memory must outlive it.
// No vell_blk_dec_set_work call is needed, because the buffer is in place from the start.
vell_reader* vell_blk_dec_alloc_page(const vell_stream* stream) {
    auto* r = static_cast<vell_reader*>(std::calloc(1, sizeof(vell_reader)));
    if (r && vell_code_io_readinit_page(r, stream) != VELL_OK) {
        std::free(r);
        return nullptr;
    }
    return r;
}

void vell_blk_dec_free(vell_reader* r) {
    if (!r) return;
    // Only the callback form owns its buffer, allocated in vell_blk_dec_set_work; in page form the
    // pointer is the caller's data. If the work buffer was never set up it is null, which free
    // accepts.
    if (r->callback_form) std::free(r->buffer);
    std::free(r);
}

std::uint32_t vell_blk_dec_header(vell_reader* r, vell_image_info* info) {
    if (!r || !info) return VELL_ERR_ARGUMENT;
    vell_img_dimension dims{};
    vell_dpcm dpcm{};
    // This also moves the reader past the header and sets its channel count, which
    // vell_blk_dec_decode compares with each record. It therefore comes before
    // vell_blk_dec_set_work and the first block.
    const std::uint32_t rc = vell_code_io_read_header(r, &dims, &dpcm);
    return rc != VELL_OK ? rc : vell_info_init(info, dims);
}

std::uint32_t vell_blk_dec_set_work(vell_reader* r, const vell_image_info* info) {
    if (!r || !info) return VELL_ERR_ARGUMENT;
    if (!r->callback_form) return VELL_OK;
    // A second buffer would replace the pointer to the first, which nothing could free any more.
    if (r->buffer) return VELL_ERR_ARGUMENT;  // already set up
    std::uint32_t worst = 0;
    const std::uint32_t rc =
        vell_get_worst_line_code_bytes(&worst, {info->width, info->height, info->depth});
    if (rc != VELL_OK) return rc;
    // Signed 64-bit arithmetic lets a large line_bytes push this below zero instead of wrapping to
    // a huge size; the max below then falls back to the worst-case line.
    const std::int64_t small = 16384 - std::int64_t{vell_get_align(56)} - vell_get_align(32) -
                               2 * std::int64_t{vell_get_align(960)} -
                               vell_get_align(info->line_bytes);
    const auto size = static_cast<std::uint32_t>(std::max<std::int64_t>(worst, small));
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(size));
    if (!buffer) return VELL_ERR_MEMORY;
    // From here the reader owns the buffer, and the call already fills it through the callback,
    // starting at the byte after the header.
    return vell_code_io_read_set_work(r, buffer, size);
}

std::uint32_t vell_blk_dec_decode(vell_reader* r, const vell_block_record* block) {
    // In callback form the buffer stays null until vell_blk_dec_set_work has run, so decoding too
    // early ends here.
    if (!r || !r->buffer || !record_ok(block, r->channels)) return VELL_ERR_ARGUMENT;
    return vell_detail::decode_block(*r, *block);
}

std::uint32_t vell_blk_dec_lock(vell_reader* r) { return vell_code_io_read_lock(r); }
std::uint32_t vell_blk_dec_unlock(vell_reader* r) { return vell_code_io_read_unlock(r); }

// Saves the read position and the adaptive id lists, but not the buffered bytes or the place in
// the stream they came from.
std::uint32_t vell_blk_dec_snapshoot(vell_read_state* dst, const vell_reader* r) {
    if (!dst || !r) return VELL_ERR_ARGUMENT;
    *dst = r->state;
    return VELL_OK;
}

std::uint32_t vell_blk_dec_rewind(vell_reader* r, const vell_read_state* snapshot) {
    if (!r || !snapshot) return VELL_ERR_ARGUMENT;
    // The restored position must not lie before r->base, the stream byte that buffer[0] holds,
    // since reads subtract base from it.
    r->state = *snapshot;
    // A page reader has all its data, so end stays true. A callback reader gets false, which drops
    // the result of an earlier short read.
    r->end = !r->callback_form;
    return VELL_OK;
}

std::uint32_t vell_blk_dec_readbits(const vell_reader* r, std::uint32_t* out) {
    return vell_code_io_get_readbits(r, out);
}
std::uint32_t vell_blk_dec_readbits_64(const vell_reader* r, std::uint64_t* out) {
    return vell_code_io_get_readbits_64(r, out);
}

std::uint32_t vell_blk_dec_alloc_bytes(std::uint32_t* out, vell_img_dimension values) {
    if (!out) return VELL_ERR_ARGUMENT;
    std::uint32_t worst = 0;
    const std::uint32_t rc = vell_get_worst_line_code_bytes(&worst, values);
    if (rc != VELL_OK) return rc;
    *out = vell_get_align(960) + vell_get_align(worst);
    return VELL_OK;
}

std::uint32_t vell_blk_dec_alloc_page_bytes(std::uint32_t* out, vell_img_dimension values) {
    if (!out) return VELL_ERR_ARGUMENT;
    vell_image_info info{};
    // The result does not depend on the dimensions; they are only validated, so a bad image size
    // gives an error rather than a number.
    const std::uint32_t rc = vell_info_init(&info, values);
    if (rc != VELL_OK) return rc;
    *out = vell_get_align(960);
    return VELL_OK;
}

// ---- block encoder ---------------------------------------------------------------------------

vell_encoder* vell_blk_enc_alloc(vell_write_callback callback, void* user,
                                 const vell_image_info* info) {
    if (!info) return nullptr;
    auto* enc = static_cast<vell_encoder*>(std::calloc(1, sizeof(vell_encoder)));
    if (!enc) return nullptr;
    enc->level = VELL_LEVEL_SOSO;
    const std::uint32_t size = vell_detail::encoder_work_bytes(info->line_bytes);
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(size));
    // The order matters: vell_code_io_writeinit resets the whole writer, so the buffer and the
    // channel count must be set after it. The null test comes first, so no step runs without a
    // buffer, and the shared failure path may free a null one.
    if (!buffer || vell_code_io_writeinit(&enc->writer, callback, user) != VELL_OK ||
        vell_code_io_write_set_work(&enc->writer, buffer, size) != VELL_OK ||
        vell_code_io_set_color(&enc->writer, info->channels) != VELL_OK) {
        std::free(buffer);
        std::free(enc);
        return nullptr;
    }
    return enc;
}

void vell_blk_enc_free(vell_encoder* enc) {
    if (!enc) return;
    std::free(enc->writer.buffer);
    std::free(enc);
}

std::uint32_t vell_blk_enc_header(vell_encoder* enc, const vell_image_info* info) {
    if (!enc || !info) return VELL_ERR_ARGUMENT;
    // The header records the encoder's current DPCM settings, so vell_blk_enc_set_dpcm has to come
    // before this call.
    vell_detail::writer_header(enc->writer, *info, enc->dpcm);
    return enc->writer.error;
}

std::uint32_t vell_blk_enc_encode(vell_encoder* enc, const vell_block_record* block) {
    if (!enc || !record_ok(block, enc->writer.channels)) return VELL_ERR_ARGUMENT;
    if (enc->level > VELL_LEVEL_LOW) return VELL_ERR_LEVEL;
    vell_detail::encode_block(*enc, *block);
    return enc->writer.error;
}

std::uint32_t vell_blk_enc_terminate(vell_encoder* enc) {
    if (!enc) return VELL_ERR_ARGUMENT;
    // Writes out a run that the encoder still holds back. vell_blk_enc_flush hands on just the
    // writer, so call this first at the end of the stream.
    vell_detail::writer_pending_run(*enc);
    return enc->writer.error;
}

std::uint32_t vell_blk_enc_flush(vell_encoder* enc) {
    return enc ? vell_code_io_flush(&enc->writer) : VELL_ERR_ARGUMENT;
}

std::uint32_t vell_blk_enc_set_level(vell_encoder* enc, std::uint32_t level) {
    if (!enc) return VELL_ERR_ARGUMENT;
    if (level > VELL_LEVEL_LOW) return VELL_ERR_LEVEL;
    enc->level = level;
    return VELL_OK;
}

std::uint32_t vell_blk_enc_set_dpcm(vell_encoder* enc, const vell_dpcm* dpcm) {
    if (!enc || !dpcm) return VELL_ERR_ARGUMENT;
    // Checked on a copy, so rejected settings leave the encoder's own as they were.
    vell_dpcm d = *dpcm;
    const std::uint32_t rc = vell_detail::check_dpcm(d, enc->writer.channels);
    if (rc != VELL_OK) return rc;
    enc->dpcm = d;
    return VELL_OK;
}

std::uint32_t vell_blk_enc_lock(vell_encoder* enc) { return enc ? VELL_OK : VELL_ERR_ARGUMENT; }

std::uint32_t vell_blk_enc_unlock(vell_encoder* enc) {
    return enc ? vell_code_io_write_unlock(&enc->writer) : VELL_ERR_ARGUMENT;
}

// Copies the encoder with its writer, but of the work buffer only the pointer. Both then refer to
// the same memory, so just one of them may go to vell_blk_enc_free.
std::uint32_t vell_blk_enc_snapshoot(vell_encoder* dst, const vell_encoder* enc) {
    if (!dst || !enc) return VELL_ERR_ARGUMENT;
    *dst = *enc;
    return VELL_OK;
}

// Puts back the lists, counters and settings as one struct. Bytes the callback has already
// received are not taken back.
std::uint32_t vell_blk_enc_rewind(vell_encoder* enc, const vell_encoder* snapshot) {
    if (!enc || !snapshot) return VELL_ERR_ARGUMENT;
    *enc = *snapshot;
    return VELL_OK;
}

// The null test must come before the address of the writer member is formed, here and in the other
// wrappers.
std::uint32_t vell_blk_enc_writebits(const vell_encoder* enc, std::uint32_t* out) {
    return enc ? vell_code_io_get_writebits(&enc->writer, out) : VELL_ERR_ARGUMENT;
}
std::uint32_t vell_blk_enc_writebits_64(const vell_encoder* enc, std::uint64_t* out) {
    return enc ? vell_code_io_get_writebits_64(&enc->writer, out) : VELL_ERR_ARGUMENT;
}

std::uint32_t vell_blk_enc_alloc_bytes(std::uint32_t* out) {
    if (!out) return VELL_ERR_ARGUMENT;
    *out = vell_get_align(2152);
    return VELL_OK;
}
