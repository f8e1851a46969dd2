// VELL bit writer, one writer per stream item. The bit packing itself is the encoder's.
#include "FWKCommunication/vell/vell_internal.h"
#include "FWKCommunication/vell/vell_lowlevel.h"

namespace {

using vell_detail::code_length;
using vell_detail::code_value;
using vell_detail::PositionList;

// A table entry packs a code's bits and its length together.
void write_code(vell_writer& w, std::uint32_t entry) {
    vell_detail::put_bits(w, code_value(entry), code_length(entry));
}

// Internal id writers: the code of the id's position, then the list update.
std::uint32_t write_microid(vell_writer& w, std::uint32_t id) {
    if (id >= w.micro.count) return VELL_ERR_MICRO_ID;
    // The code is chosen by the id's place in the list before the update, because the reader
    // decodes with the list in that state. Moving first would send the code of another place.
    write_code(w, w.micro.code[w.micro.pos_of[id]]);
    vell_detail::mtf_move(w.micro, vell_detail::micro_follower(id));
    return w.error;
}

std::uint32_t write_tabid(vell_writer& w, std::uint32_t id, std::uint32_t channel) {
    vell_id_list& list = w.tab[channel];
    // Checked before pos_of is indexed; a rejected id writes nothing and leaves the list alone.
    if (id >= list.count) return VELL_ERR_TAB_ID;
    write_code(w, list.code[list.pos_of[id]]);
    vell_detail::mtf_move(list, id);
    return w.error;
}

void write_1err(vell_writer& w, std::uint32_t k, const std::int8_t* e) {
    // The cast turns a negative residual into a valid index: -1 selects entry 255 of row k.
    write_code(w, vell_gc_table[k][static_cast<std::uint8_t>(e[0])]);
}

// The codes of the listed positions in list order.
void write_bmperr(vell_writer& w, std::uint32_t k, const std::int8_t* e, const std::uint8_t* pos,
                  std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) write_1err(w, k, e + pos[i]);
}

// Micro id, a position map for the bumpy classes (micro below 3), then per channel the tab id
// and the codes of the listed positions.
std::uint32_t write_class(vell_writer* w, std::uint32_t micro, const std::uint8_t* k,
                          const vell_residuals e, const PositionList& l, std::uint32_t mask = 0) {
    if (!w || !k || !e || !w->buffer) return VELL_ERR_ARGUMENT;
    // All parameters are checked before the first bit goes out, so a bad one in a later channel
    // cannot leave half a block in the stream. The limit also keeps the row index into
    // vell_gc_table at 6 or below.
    for (std::uint32_t c = 0; c < w->channels; ++c)
        if (k[c] > 6) return VELL_ERR_TAB_ID;
    std::uint32_t rc = write_microid(*w, micro);
    if (rc != VELL_OK) return rc;
    // The map follows the micro id and is written once, ahead of all channels, which is where
    // read_bumpy expects it.
    if (micro < 3) vell_detail::writer_position_map(*w, micro, mask);
    // Each channel's tab id comes directly before its residuals, since the reader needs that
    // parameter to decode them.
    for (std::uint32_t c = 0; c < w->channels && rc == VELL_OK; ++c) {
        rc = write_tabid(*w, k[c], c);
        write_bmperr(*w, k[c], e[c], l.pos, l.count);
    }
    return rc != VELL_OK ? rc : w->error;
}

std::uint32_t write_bumpy(vell_writer* w, std::uint32_t micro, const std::uint8_t* k,
                          const vell_residuals e, std::uint32_t mask) {
    // The same mask yields both the map and the position list, so the number of residuals written
    // always fits the map.
    return write_class(w, micro, k, e, vell_detail::positions_of(mask), mask);
}

}  // namespace

// Resets the whole writer, including the buffer pointer and channel count, so
// vell_code_io_write_set_work and vell_code_io_set_color must come after it.
std::uint32_t vell_code_io_writeinit(vell_writer* w, vell_write_callback callback, void* user) {
    if (!w || !callback || !user) return VELL_ERR_ARGUMENT;
    *w = vell_writer{};
    w->callback = callback;
    w->user = user;
    w->channels = 1;
    vell_detail::init_lists(*w);
    return VELL_OK;
}

std::uint32_t vell_code_io_write_set_work(vell_writer* w, std::uint8_t* buffer,
                                          std::uint32_t size) {
    // Words are stored whole, so the buffer holds a whole number of them.
    if (!w || !buffer || size < 4 || size % 4 != 0) return VELL_ERR_ARGUMENT;
    w->buffer = buffer;
    w->capacity = size;
    // Filling starts at the front of the new buffer, so set it before anything is written.
    w->fill = 0;
    return VELL_OK;
}

std::uint32_t vell_code_io_set_color(vell_writer* w, std::uint32_t channels) {
    if (!w) return VELL_ERR_ARGUMENT;
    // Between 1 and 4 channels are allowed, which also bounds the loops over the per-channel
    // lists.
    if (channels == 0 || channels > 4) return VELL_ERR_DEPTH;
    w->channels = channels;
    return VELL_OK;
}

std::uint32_t vell_code_io_write(vell_writer* w, std::uint32_t value, std::uint32_t n) {
    if (!w || !w->buffer || n > 32) return VELL_ERR_ARGUMENT;
    // Stray high bits would spill into neighbouring codes, so they are cut off: value 13 with n =
    // 3 becomes 5. For n = 32 there is nothing to cut, and shifting a 32-bit value by 32 is
    // undefined.
    if (n < 32) value &= (1u << n) - 1;
    vell_detail::put_bits(*w, value, n);
    return w->error;
}

std::uint32_t vell_code_io_write_header(vell_writer* w, const vell_img_dimension* dims,
                                        const vell_dpcm* dpcm) {
    if (!w || !dims || !dpcm || !w->buffer) return VELL_ERR_ARGUMENT;
    if (dpcm->reference > 3) return VELL_ERR_DPCM;
    vell_image_info info{};
    const std::uint32_t rc = vell_info_init(&info, *dims);
    if (rc != VELL_OK) return rc;
    vell_dpcm d = *dpcm;
    // Any nonzero flag becomes 1, in a copy, so the caller's record stays unchanged.
    for (auto& f : d.flag) f = f ? 1 : 0;
    vell_detail::writer_header(*w, info, d);
    return w->error;
}

std::uint32_t vell_code_io_write_macroid(vell_writer* w, std::uint32_t id) {
    if (!w || !w->buffer) return VELL_ERR_ARGUMENT;
    // Checked before the id is used as an index into pos_of.
    if (id >= w->macro.count) return VELL_ERR_MACRO_ID;
    write_code(*w, w->macro.code[w->macro.pos_of[id]]);
    vell_detail::mtf_move(w->macro, id);
    return w->error;
}

std::uint32_t vell_code_io_write_microid(vell_writer* w, std::uint32_t id) {
    if (!w || !w->buffer) return VELL_ERR_ARGUMENT;
    return write_microid(*w, id);
}

std::uint32_t vell_code_io_write_tabid(vell_writer* w, std::uint32_t id, std::uint32_t channel) {
    // The channel is held to the range of the lists, not to the stream's channel count; passing
    // one the reader will not expect is up to the caller.
    if (!w || !w->buffer || channel > 3) return VELL_ERR_ARGUMENT;
    return write_tabid(*w, id, channel);
}

std::uint32_t vell_code_io_write_run(vell_writer* w, std::uint32_t n) {
    // A run must be 1 to 81 long; longer ones have to be split by the caller.
    if (!w || !w->buffer || n < 1 || n > 81) return VELL_ERR_ARGUMENT;
    vell_detail::writer_run(*w, n);
    return w->error;
}

std::uint32_t vell_code_io_write_raw(vell_writer* w, const std::uint8_t* pixels,
                                     std::uint32_t width) {
    if (!w || !w->buffer || !pixels || width > 32) return VELL_ERR_ARGUMENT;
    const std::uint32_t bytes = width * w->channels;
    // Always writes 32 pixels, padding a narrow block with zeros, because the reader consumes that
    // many. With width 5 and 3 channels, 15 pixel bytes are followed by 81 zero bytes.
    for (std::uint32_t i = 0; i < 32 * w->channels; ++i)
        vell_detail::put_bits(*w, i < bytes ? pixels[i] : 0u, 8);
    return w->error;
}

std::uint32_t vell_code_io_write_flaterr(vell_writer* w) {
    if (!w || !w->buffer) return VELL_ERR_ARGUMENT;
    // The micro id alone stands for a flat block; there are no tab ids or residuals.
    return write_microid(*w, 3);
}
std::uint32_t vell_code_io_write_normerr(vell_writer* w, const std::uint8_t* k,
                                         const vell_residuals e) {
    // The number passed is the class's micro id and must agree with what a decoder does on reading
    // it: 0 to 2 have a position map, 3 is flat, 4 to 9 use fixed position lists.
    return write_class(w, 9, k, e, vell_detail::kNorm);
}
std::uint32_t vell_code_io_write_s2aerr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e) {
    return write_class(w, 4, k, e, vell_detail::kS2a);
}
std::uint32_t vell_code_io_write_s2berr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e) {
    return write_class(w, 5, k, e, vell_detail::kS2b);
}
std::uint32_t vell_code_io_write_s3aerr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e) {
    return write_class(w, 6, k, e, vell_detail::kS3a);
}
std::uint32_t vell_code_io_write_s3berr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e) {
    return write_class(w, 7, k, e, vell_detail::kS3b);
}
std::uint32_t vell_code_io_write_s3cerr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e) {
    return write_class(w, 8, k, e, vell_detail::kS3c);
}
std::uint32_t vell_code_io_write_bumpy3err(vell_writer* w, const std::uint8_t* k,
                                           const vell_residuals e, std::uint32_t mask) {
    // Bit i of mask stands for position i. Residuals at positions whose bit is clear are not
    // written, and the reader returns them as 0.
    return write_bumpy(w, 0, k, e, mask);
}
std::uint32_t vell_code_io_write_bumpy4err(vell_writer* w, const std::uint8_t* k,
                                           const vell_residuals e, std::uint32_t mask) {
    return write_bumpy(w, 1, k, e, mask);
}
std::uint32_t vell_code_io_write_bumpy5err(vell_writer* w, const std::uint8_t* k,
                                           const vell_residuals e, std::uint32_t mask) {
    // This map is read back in groups of three positions, the last of which covers only 30 and 31.
    return write_bumpy(w, 2, k, e, mask);
}

std::uint32_t vell_code_io_write_lock(vell_writer* w) { return w ? VELL_OK : VELL_ERR_ARGUMENT; }

std::uint32_t vell_code_io_write_unlock(vell_writer* w) {
    // Unlike the lock call, which only tests its argument, this one works on the buffer and so
    // needs it set.
    if (!w || !w->buffer) return VELL_ERR_ARGUMENT;
    vell_detail::writer_unlock(*w);
    return w->error;
}

std::uint32_t vell_code_io_flush(vell_writer* w) {
    if (!w || !w->buffer) return VELL_ERR_ARGUMENT;
    // Only the writer's own bits are handled here; a run still held by a block encoder needs
    // vell_blk_enc_terminate first.
    vell_detail::writer_flush(*w);
    return w->error;
}

// Adds the bits in use to the bytes counted in bytes_out, times 8, so the total includes data not
// yet counted there.
std::uint32_t vell_code_io_get_writebits_64(const vell_writer* w, std::uint64_t* out) {
    if (!w || !out) return VELL_ERR_ARGUMENT;
    *out = 8 * w->bytes_out + w->used;
    return VELL_OK;
}

// The same sum cut to its low 32 bits, so it wraps at 2^32 bits.
std::uint32_t vell_code_io_get_writebits(const vell_writer* w, std::uint32_t* out) {
    if (!w || !out) return VELL_ERR_ARGUMENT;
    *out = static_cast<std::uint32_t>(8 * w->bytes_out + w->used);
    return VELL_OK;
}
