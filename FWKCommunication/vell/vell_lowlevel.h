// Lower layers of the VELL codec: the bit reader and writer with one reader and one writer per
// stream item, the residual candidates and parameter search, and the block decoder and encoder.
// The line interface of vell.h is built from the same state; these are for callers that drive a
// stream block by block. Every function returns a result code of vell.h unless it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FWKCommunication/vell/vell.h"

// Reader state that a rewind restores.
struct vell_read_state {
    std::uint64_t bitpos;  // stream bits consumed, header included
    std::uint32_t run_remaining;
    vell_id_list macro;
    vell_id_list micro;
    vell_id_list tab[4];
};

struct vell_reader {
    vell_read_state state;
    std::uint8_t* buffer;  // owned in callback form, the stream after its header otherwise
    std::size_t capacity;
    std::size_t valid;
    std::uint64_t base;  // stream offset of buffer[0]
    std::uint32_t worst_line;
    std::uint32_t channels;
    bool callback_form;
    bool end;
    vell_read_callback callback;
    void* user;
    vell_dpcm dpcm;
};

struct vell_writer {
    std::uint64_t accumulator;
    std::uint32_t used;       // bits waiting in the accumulator, below 32
    std::uint32_t bit_total;  // modulo 2^32
    std::uint64_t bytes_out;  // bytes of complete words moved into the buffer
    std::uint32_t fill;
    std::uint32_t capacity;
    std::uint8_t* buffer;
    std::uint32_t error;  // first failure of the output callback, sticky
    vell_write_callback callback;
    void* user;
    std::uint32_t channels;
    vell_id_list macro;
    vell_id_list micro;
    vell_id_list tab[4];
};

struct vell_answer {
    std::uint32_t macro_id;
    std::uint32_t micro_id;
    std::uint32_t nonzero;
    std::uint32_t zero;
    std::uint32_t array;
    std::uint32_t mask;
    std::uint32_t sum[4];
    std::uint8_t k[4];
};

struct vell_encoder {
    vell_writer writer;
    std::int8_t cand[3][4][32];  // [lft, lin, avg][channel][position]
    std::uint32_t run_count;
    vell_dpcm dpcm;
    vell_answer answer;
    std::uint32_t level;
    std::int8_t cand_pixels[4 * 32];  // lft residuals in pixel order, before the colour step
};

// One block of a line: its first pixel in the line (written by the decoder, read by the
// encoder), the same pixel of the previous line, the left neighbours on both lines (all 0 for
// the first block of a line), the host byte order, channels and the block width (1 to 32).
struct vell_block_record {
    std::uint8_t* line;
    const std::uint8_t* above;
    std::uint8_t left[4];
    std::uint8_t above_left[4];
    std::uint32_t little_endian;
    std::uint32_t channels;
    std::uint32_t width;
};

// Residuals of one block: channel after channel, 32 positions each.
using vell_residuals = std::int8_t[4][32];

// ---- bit reader ----------------------------------------------------------------------------
// Bits past the data delivered so far read as zeros; the read then reports 11.
std::uint32_t vell_code_io_readinit(vell_reader* r, vell_read_callback callback, void* user);
std::uint32_t vell_code_io_readinit_page(vell_reader* r, const vell_stream* stream);
std::uint32_t vell_code_io_read_header(vell_reader* r, vell_img_dimension* dims, vell_dpcm* dpcm);
// Callback form: attaches the caller's work buffer and fills it. Memory form: nothing to do.
std::uint32_t vell_code_io_read_set_work(vell_reader* r, std::uint8_t* buffer, std::uint32_t size);
std::uint32_t vell_code_io_read(vell_reader* r, std::uint32_t* out, std::uint32_t n);
std::uint32_t vell_code_io_read_macroid(vell_reader* r, std::uint32_t* id);
std::uint32_t vell_code_io_read_microid(vell_reader* r, std::uint32_t* id);
std::uint32_t vell_code_io_read_run(vell_reader* r, std::uint32_t* n);
// 32 x channels bytes; the first width x channels go to out.
std::uint32_t vell_code_io_read_raw(vell_reader* r, std::uint8_t* out, std::uint32_t width);
// Class readers: tab id and codes per channel; positions not carried are 0. The bumpy readers
// also give the position map (bit p = position p listed) when mask is not null.
std::uint32_t vell_code_io_read_flaterr(vell_reader* r, vell_residuals e);
std::uint32_t vell_code_io_read_normerr(vell_reader* r, vell_residuals e);
std::uint32_t vell_code_io_read_s2aerr(vell_reader* r, vell_residuals e);
std::uint32_t vell_code_io_read_s2berr(vell_reader* r, vell_residuals e);
std::uint32_t vell_code_io_read_s3aerr(vell_reader* r, vell_residuals e);
std::uint32_t vell_code_io_read_s3berr(vell_reader* r, vell_residuals e);
std::uint32_t vell_code_io_read_s3cerr(vell_reader* r, vell_residuals e);
std::uint32_t vell_code_io_read_bumpy3err(vell_reader* r, vell_residuals e, std::uint32_t* mask);
std::uint32_t vell_code_io_read_bumpy4err(vell_reader* r, vell_residuals e, std::uint32_t* mask);
// 4 when the map marks the non-existent position 32.
std::uint32_t vell_code_io_read_bumpy5err(vell_reader* r, vell_residuals e, std::uint32_t* mask);
// One pair of residual codes with parameter k.
std::uint32_t vell_read_2err(vell_reader* r, std::uint32_t k, std::int8_t* e2);
// The codes of the listed positions of one channel (count at most 32, positions below 32).
std::uint32_t vell_code_io_read_bmperr(vell_reader* r, std::uint32_t k, std::int8_t* e,
                                       const std::uint8_t* positions, std::uint32_t count);
// Line start: callback form fetches more data, keeping the bytes from the line start on.
std::uint32_t vell_code_io_read_lock(vell_reader* r);
// Line end: the next lock takes the current bit position as its line start.
std::uint32_t vell_code_io_read_unlock(vell_reader* r);
std::uint32_t vell_code_io_get_readbits(const vell_reader* r, std::uint32_t* out);
std::uint32_t vell_code_io_get_readbits_64(const vell_reader* r, std::uint64_t* out);

// ---- bit writer ----------------------------------------------------------------------------
// After an output failure (12) every later write reports 12 too.
std::uint32_t vell_code_io_writeinit(vell_writer* w, vell_write_callback callback, void* user);
// size: a multiple of 4, at least 4.
std::uint32_t vell_code_io_write_set_work(vell_writer* w, std::uint8_t* buffer, std::uint32_t size);
std::uint32_t vell_code_io_set_color(vell_writer* w, std::uint32_t channels);
std::uint32_t vell_code_io_write(vell_writer* w, std::uint32_t value, std::uint32_t n);
std::uint32_t vell_code_io_write_header(vell_writer* w, const vell_img_dimension* dims,
                                        const vell_dpcm* dpcm);
std::uint32_t vell_code_io_write_macroid(vell_writer* w, std::uint32_t id);
std::uint32_t vell_code_io_write_microid(vell_writer* w, std::uint32_t id);
std::uint32_t vell_code_io_write_tabid(vell_writer* w, std::uint32_t id, std::uint32_t channel);
std::uint32_t vell_code_io_write_run(vell_writer* w, std::uint32_t n);
std::uint32_t vell_code_io_write_raw(vell_writer* w, const std::uint8_t* pixels,
                                     std::uint32_t width);
std::uint32_t vell_code_io_write_flaterr(vell_writer* w);
std::uint32_t vell_code_io_write_normerr(vell_writer* w, const std::uint8_t* k,
                                         const vell_residuals e);
std::uint32_t vell_code_io_write_s2aerr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e);
std::uint32_t vell_code_io_write_s2berr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e);
std::uint32_t vell_code_io_write_s3aerr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e);
std::uint32_t vell_code_io_write_s3berr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e);
std::uint32_t vell_code_io_write_s3cerr(vell_writer* w, const std::uint8_t* k,
                                        const vell_residuals e);
std::uint32_t vell_code_io_write_bumpy3err(vell_writer* w, const std::uint8_t* k,
                                           const vell_residuals e, std::uint32_t mask);
std::uint32_t vell_code_io_write_bumpy4err(vell_writer* w, const std::uint8_t* k,
                                           const vell_residuals e, std::uint32_t mask);
std::uint32_t vell_code_io_write_bumpy5err(vell_writer* w, const std::uint8_t* k,
                                           const vell_residuals e, std::uint32_t mask);
std::uint32_t vell_code_io_write_lock(vell_writer* w);
std::uint32_t vell_code_io_write_unlock(vell_writer* w);
std::uint32_t vell_code_io_flush(vell_writer* w);
std::uint32_t vell_code_io_get_writebits(const vell_writer* w, std::uint32_t* out);
std::uint32_t vell_code_io_get_writebits_64(const vell_writer* w, std::uint64_t* out);

// ---- residual candidates and search --------------------------------------------------------
// line and above point at the block's first pixel; left holds the left neighbours of both
// lines (current line, then previous line); width 1 to 32. Positions past width are 0.
std::uint32_t vell_lftmch_dpcm(vell_encoder* enc, const std::uint8_t* line,
                               const std::uint8_t* left, std::uint32_t channels,
                               std::uint32_t width);
std::uint32_t vell_lftlinmch_dpcm(vell_encoder* enc, const std::uint8_t* line,
                                  const std::uint8_t* above, const std::uint8_t* left,
                                  std::uint32_t channels, std::uint32_t width);
std::uint32_t vell_linave_dpcm(vell_encoder* enc, const std::uint8_t* line,
                               const std::uint8_t* above, const std::uint8_t* left,
                               std::uint32_t channels, std::uint32_t width);
std::uint32_t vell_all_dpcm(vell_encoder* enc, const std::uint8_t* line, const std::uint8_t* above,
                            const std::uint8_t* left, std::uint32_t channels, std::uint32_t width);
// Colour decorrelation of one residual array: forward (encoder) and inverse (decoder).
std::uint32_t vell_color_dpcm(vell_residuals e, std::uint32_t channels, const vell_dpcm* dpcm);
std::uint32_t vell_color_idpcm(vell_residuals e, std::uint32_t channels, const vell_dpcm* dpcm);
// The choice of predictor, class and k for one block at each effort level (all return 0 for
// valid arguments); enc->cand holds arrays 0 to 2 afterwards and enc->answer the answer.
std::uint32_t vell_optimum_search_low(vell_answer* answer, vell_encoder* enc,
                                      const vell_block_record* block);
std::uint32_t vell_optimum_search_soso(vell_answer* answer, vell_encoder* enc,
                                       const vell_block_record* block);
std::uint32_t vell_optimum_search_high(vell_answer* answer, vell_encoder* enc,
                                       const vell_block_record* block);
std::uint32_t vell_optimum_search_best(vell_answer* answer, vell_encoder* enc,
                                       const vell_block_record* block);

// ---- block decoder ---------------------------------------------------------------------------
vell_reader* vell_blk_dec_alloc(vell_read_callback callback, void* user);
vell_reader* vell_blk_dec_alloc_page(const vell_stream* stream);
void vell_blk_dec_free(vell_reader* r);
std::uint32_t vell_blk_dec_header(vell_reader* r, vell_image_info* info);
std::uint32_t vell_blk_dec_set_work(vell_reader* r, const vell_image_info* info);
// One block; the callback form must be locked at the line start.
std::uint32_t vell_blk_dec_decode(vell_reader* r, const vell_block_record* block);
std::uint32_t vell_blk_dec_lock(vell_reader* r);
std::uint32_t vell_blk_dec_unlock(vell_reader* r);
std::uint32_t vell_blk_dec_snapshoot(vell_read_state* dst, const vell_reader* r);
std::uint32_t vell_blk_dec_rewind(vell_reader* r, const vell_read_state* snapshot);
std::uint32_t vell_blk_dec_readbits(const vell_reader* r, std::uint32_t* out);
std::uint32_t vell_blk_dec_readbits_64(const vell_reader* r, std::uint64_t* out);
std::uint32_t vell_blk_dec_alloc_bytes(std::uint32_t* out, vell_img_dimension values);
std::uint32_t vell_blk_dec_alloc_page_bytes(std::uint32_t* out, vell_img_dimension values);

// ---- block encoder ---------------------------------------------------------------------------
vell_encoder* vell_blk_enc_alloc(vell_write_callback callback, void* user,
                                 const vell_image_info* info);
void vell_blk_enc_free(vell_encoder* enc);
std::uint32_t vell_blk_enc_header(vell_encoder* enc, const vell_image_info* info);
std::uint32_t vell_blk_enc_encode(vell_encoder* enc, const vell_block_record* block);
std::uint32_t vell_blk_enc_terminate(vell_encoder* enc);
std::uint32_t vell_blk_enc_flush(vell_encoder* enc);
std::uint32_t vell_blk_enc_set_level(vell_encoder* enc, std::uint32_t level);
std::uint32_t vell_blk_enc_set_dpcm(vell_encoder* enc, const vell_dpcm* dpcm);
std::uint32_t vell_blk_enc_lock(vell_encoder* enc);
std::uint32_t vell_blk_enc_unlock(vell_encoder* enc);
std::uint32_t vell_blk_enc_snapshoot(vell_encoder* dst, const vell_encoder* enc);
std::uint32_t vell_blk_enc_rewind(vell_encoder* enc, const vell_encoder* snapshot);
std::uint32_t vell_blk_enc_writebits(const vell_encoder* enc, std::uint32_t* out);
std::uint32_t vell_blk_enc_writebits_64(const vell_encoder* enc, std::uint64_t* out);
std::uint32_t vell_blk_enc_alloc_bytes(std::uint32_t* out);
