// The JPEG codec: free functions over one context record per encoder or decoder. The codec
// reaches files and memory only through the caller's callbacks and allocates only through the
// caller's allocator pair. Results: 1 success, above 1 success with a warning, negative failure.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/public/qvjpeg_records.h"

// Process-wide start and end; the caller serialises them.
int qvjpeg_init(const qvjpeg_allocator* allocator, void* user);
// Counterpart of qvjpeg_init. The fuzz targets call it last, after the context has been ended,
// with the same two arguments they gave to the init.
int qvjpeg_end(const qvjpeg_allocator* allocator, void* user);

// The built-in allocator pair (malloc and free; the user pointer is ignored).
void* qvjpeg_malloc_internal(void* user, std::uint64_t size);
// Together with qvjpeg_malloc_internal this has the signatures a qvjpeg_allocator needs. Blocks
// from one allocator pair must not be released through another.
void qvjpeg_free_internal(void* user, void* p);

qvjpeg_info* qvjpeg_create_info(const qvjpeg_allocator* allocator, void* user);
void* qvjpeg_malloc(qvjpeg_info* info, std::uint64_t n);
void* qvjpeg_calloc(qvjpeg_info* info, std::uint64_t count, std::uint64_t size);
// The block has to go back through the context it came from, because each context carries its own
// alloc, free and user members.
void qvjpeg_free(qvjpeg_info* info, void* p);

// File and memory callbacks.
int qvjpeg_set_readfilefuncs(const char* path, qvjpeg_read_funcs* funcs);
int qvjpeg_set_writefilefuncs(const char* path, qvjpeg_write_funcs* funcs);
// The five functions from here to my_size match the slots of qvjpeg_read_funcs in that record's
// order; handle is the value stored in its last member.
int my_get(void* handle);
std::int64_t my_read(void* handle, void* buffer, std::uint64_t n);
std::int64_t my_tell(void* handle);
std::int64_t my_seek(void* handle, std::int64_t position);
std::int64_t my_size(void* handle);
// my_put and my_write fit the first two slots of qvjpeg_write_funcs. Its tell and seek slots have
// the same types as the reader's, so my_tell and my_seek fit both records.
int my_put(void* handle, int byte);
std::int64_t my_write(void* handle, const void* data, std::uint64_t n);
// The handle of the my_mem functions is a qvjpeg_mem_stream. The fuzz input sets it up with base
// and cursor both at the first byte; its pointers are to const data, so it serves reading only.
int my_mem_get(void* handle);
std::int64_t my_mem_read(void* handle, void* buffer, std::uint64_t n);
std::int64_t my_mem_tell(void* handle);
std::int64_t my_mem_seek(void* handle, std::int64_t position);
std::int64_t my_mem_size(void* handle);

// Stream operations over the context's callbacks.
int qvjpeg_get_char(qvjpeg_info* info);
// JPEG stores 16-bit fields high byte first: 0xFFD8 is the byte FF followed by D8.
int qvjpeg_get_short(qvjpeg_info* info);
std::int64_t qvjpeg_read(qvjpeg_info* info, void* buffer, std::uint64_t n);
std::int64_t qvjpeg_tell(qvjpeg_info* info);
// The writer goes back to patch earlier bytes through this, so an encoder's sink must be able to
// overwrite in the middle and then continue at the end.
std::int64_t qvjpeg_seek(qvjpeg_info* info, std::int64_t position);
int qvjpeg_put_char(qvjpeg_info* info, int byte);
int qvjpeg_put_short(qvjpeg_info* info, int value);
std::int64_t qvjpeg_write(qvjpeg_info* info, const void* data, std::uint64_t n);
int qvjpeg_has_tellfunc(const qvjpeg_info* info);
int qvjpeg_has_seekfunc(const qvjpeg_info* info);
std::int64_t qvjpeg_codestream_size(qvjpeg_info* info);

// Frame accessors.
std::uint16_t qvjpeg_get_width(const qvjpeg_info* info);
std::uint16_t qvjpeg_get_height(const qvjpeg_info* info);
// JPEG lets a frame header carry height 0 and supply the line count later, so the height can
// become known after the header. The parameter has 16 bits: 65536 would arrive as 0.
void qvjpeg_set_height(qvjpeg_info* info, std::uint16_t height);
std::uint64_t qvjpeg_get_channels(const qvjpeg_info* info);
std::uint64_t qvjpeg_get_bits_stored(const qvjpeg_info* info);
int qvjpeg_is_lossless(const qvjpeg_info* info);
int qvjpeg_get_lossless_predictor(const qvjpeg_info* info);
// The point transform drops low bits before prediction: with 2, a sample of 203 is coded as 50 and
// comes back as 200. Only 0 keeps every bit.
int qvjpeg_get_lossless_pt(const qvjpeg_info* info);
int qvjpeg_is_interleaved(const qvjpeg_info* info);
std::uint64_t qvjpeg_get_temp_linebytes(const qvjpeg_info* info);

// Table accessors.
std::int32_t* qvjpeg_get_qtable(qvjpeg_info* info, int i);
// Components can share a table, so the record holds one index for each of up to four components.
// With Y on table 0 and both chroma components on table 1 it reads 0, 1, 1.
std::int32_t* qvjpeg_get_qtable_index(qvjpeg_info* info);
int qvjpeg_get_n_qtables(const qvjpeg_info* info);
int qvjpeg_get_n_dc_huffman_info(const qvjpeg_info* info);
int qvjpeg_get_n_ac_huffman_info(const qvjpeg_info* info);
std::uint8_t* qvjpeg_get_dc_huffman_length_table(qvjpeg_info* info, int i);
std::uint8_t* qvjpeg_get_ac_huffman_length_table(qvjpeg_info* info, int i);
std::uint8_t* qvjpeg_get_dc_huffman_value_table(qvjpeg_info* info, int i);
std::uint8_t* qvjpeg_get_ac_huffman_value_table(qvjpeg_info* info, int i);
// A JPEG Huffman table is 16 counts, one per code length from 1 to 16, and then as many values as
// the counts add up to. Counts of 0, 1, 5, 1, 1, 1, 1, 1, 1 and zeros after that mean 12 values.
int qvjpeg_get_dc_huffman_value_table_size(const qvjpeg_info* info, int i);
std::int32_t* qvjpeg_get_dc_huffman_info_index(qvjpeg_info* info);
std::int32_t* qvjpeg_get_ac_huffman_info_index(qvjpeg_info* info);
// These eight accessors cover four tables, DC and AC for brightness and for colour, the same
// number as default_huffman_info has entries. The spelling is part of the function names that
// callers link against.
std::uint8_t* qvjpeg_get_defalut_dc_bright_huffman_length_table(qvjpeg_info* info);
std::uint8_t* qvjpeg_get_defalut_dc_bright_huffman_value_table(qvjpeg_info* info);
std::uint8_t* qvjpeg_get_defalut_dc_color_huffman_length_table(qvjpeg_info* info);
std::uint8_t* qvjpeg_get_defalut_dc_color_huffman_value_table(qvjpeg_info* info);
std::uint8_t* qvjpeg_get_defalut_ac_bright_huffman_length_table(qvjpeg_info* info);
std::uint8_t* qvjpeg_get_defalut_ac_bright_huffman_value_table(qvjpeg_info* info);
std::uint8_t* qvjpeg_get_defalut_ac_color_huffman_length_table(qvjpeg_info* info);
std::uint8_t* qvjpeg_get_defalut_ac_color_huffman_value_table(qvjpeg_info* info);
// Streams carry coefficients and quantisation values in zig-zag order, while qvjpeg_qtable keeps
// natural order. Zig-zag position 2, for instance, is natural position 8, the start of the second
// row.
const std::int32_t* qvjpeg_get_zigzag_table(const qvjpeg_info* info);

// Prediction and markers.
std::int32_t qvjpeg_get_pre_dc_value(const qvjpeg_info* info, int i);
// DC coefficients are coded as the difference from the previous block of the same component: 50
// after 47 is sent as 3. The value must return to 0 at the start of a scan and at each restart
// marker, or all following blocks shift in brightness.
void qvjpeg_set_pre_dc_value(qvjpeg_info* info, int i, std::int32_t value);
std::int32_t* qvjpeg_get_rst_flag_1ch(qvjpeg_info* info);
std::int32_t qvjpeg_get_found_marker(const qvjpeg_info* info);
void qvjpeg_set_found_marker(qvjpeg_info* info, std::int32_t marker);
std::uint8_t qvjpeg_get_last_marker(const qvjpeg_info* info);
void qvjpeg_set_last_marker(qvjpeg_info* info, std::uint8_t marker);
std::uint8_t qvjpeg_get_last_rst(const qvjpeg_info* info);
// Restart markers cycle from 0xD0 to 0xD7, so 0xD0 is the correct successor of 0xD7. Comparisons
// have to work modulo 8.
void qvjpeg_set_last_rst(qvjpeg_info* info, std::uint8_t marker);

// Module state.
void* qvjpeg_get_encoder_info(const qvjpeg_info* info);
// The state is untyped, so a reader must cast it back to exactly the type that was stored.
void qvjpeg_set_encoder_info(qvjpeg_info* info, void* state);
void* qvjpeg_get_decoder_info(const qvjpeg_info* info);
void qvjpeg_set_decoder_info(qvjpeg_info* info, void* state);
int qvjpeg_alignment128_mcu_block(const qvjpeg_info* info);
int qvjpeg_use_zripp(const qvjpeg_info* info);
void qvjpegdec_set_huffpred(qvjpeg_info* info);

// Encoder table list.
int qvjpegenc_is_optimized(const qvjpeg_info* info);
int qvjpegenc_has_color_difference_channel(const qvjpeg_info* info);
// The record has four table slots, so n must not exceed 4 and the index i of the setters below
// runs from 0 to 3. Each slot has one pair of pointers and a DC flag, so it describes either a DC
// or an AC table.
void qvjpegenc_set_dht_num(qvjpeg_info* info, std::int64_t n);
void qvjpegenc_set_dht_dc_length_table(qvjpeg_info* info, int i, std::uint8_t* counts);
void qvjpegenc_set_dht_dc_value_table(qvjpeg_info* info, int i, std::uint8_t* values);
void qvjpegenc_set_dht_ac_length_table(qvjpeg_info* info, int i, std::uint8_t* counts);
void qvjpegenc_set_dht_ac_value_table(qvjpeg_info* info, int i, std::uint8_t* values);

// Function slots.
void qvjpeg_set_idct_func(qvjpeg_info* info, int component, qvjpeg_block_func func);
// One slot serves all components, with the component passed on each call, whereas the inverse DCT
// has a slot per component because their reductions can differ.
void qvjpeg_set_huffman_decode_func(qvjpeg_info* info, qvjpeg_block_status_func func);
void qvjpeg_set_huffman_encode_func(qvjpeg_info* info, qvjpeg_block_status_func func);
void qvjpeg_set_huffman_reset_func(qvjpeg_info* info, qvjpeg_context_func func);
void qvjpeg_set_mcu_func(qvjpeg_info* info, qvjpeg_mcu_func func);
void qvjpeg_set_input_rst_func(qvjpeg_info* info, qvjpeg_context_func func);
void qvjpeg_set_skip_rst_func(qvjpeg_info* info, qvjpeg_context_func func);
// qvjpeg_generic_func carries no real signature. The pointer must be cast back to the function's
// true type before it is called.
void qvjpeg_set_reconstruct_pred_func(qvjpeg_info* info, qvjpeg_generic_func func);
void qvjpeg_set_reconstruct_predictor_row_func(qvjpeg_info* info, qvjpeg_generic_func func);
void qvjpeg_set_diff_pred_func(qvjpeg_info* info, qvjpeg_generic_func func);
void qvjpeg_set_difference_predictor_row_func(qvjpeg_info* info, qvjpeg_generic_func func);
void qvjpeg_set_calc_huff_statistics_func(qvjpeg_info* info, qvjpeg_generic_func func);
void qvjpeg_set_opt_huff_table_func(qvjpeg_info* info, qvjpeg_generic_func func);

// External decoding slots (stored only; nothing in the system installs them).
int qvjpegdec_set_decoding_main_functions(qvjpeg_info* info, qvjpeg_generic_func decode_huffman,
                                          qvjpeg_generic_func dct_quantization_inverse,
                                          qvjpeg_generic_func third);
int qvjpegdec_set_color_convertion_functions(qvjpeg_info* info, qvjpeg_generic_func convert);
int qvjpegdec_set_decoding_table_functions(qvjpeg_info* info,
                                           qvjpeg_two_arg_func is_huffman_decoder_effective,
                                           qvjpeg_generic_func initiate_process_info,
                                           qvjpeg_generic_func set_decoding_tables,
                                           qvjpeg_two_arg_func is_setting_tables,
                                           qvjpeg_four_arg_func make_decoding_table);
int qvjpegdec_set_decoding_memsize_functions(qvjpeg_info* info, qvjpeg_size_func decoding_info_size,
                                             qvjpeg_size_func dc_decoding_table_size,
                                             qvjpeg_size_func ac_decoding_table_size);
// The slot type takes only a and b, so an installed function does not receive the context.
int qvjpeg_is_huffman_decoder_effective(qvjpeg_info* info, void* a, void* b);
std::uint64_t qvjpeg_decoding_info_size(qvjpeg_info* info, void* a);
std::uint64_t qvjpeg_dc_decoding_table_size(qvjpeg_info* info, void* a);
std::uint64_t qvjpeg_ac_decoding_table_size(qvjpeg_info* info, void* a);
int qvjpeg_is_setting_tables(qvjpeg_info* info, void* a, void* b);
int qvjpeg_make_decoding_table(qvjpeg_info* info, void* a, void* b, void* c, void* d);
// This and the next three return a function pointer instead of calling it, which leaves the cast
// to the true signature to the caller.
qvjpeg_generic_func qvjpeg_initiate_huffman_decoding_process_info(const qvjpeg_info* info);
qvjpeg_generic_func qvjpeg_set_decoding_tables(const qvjpeg_info* info);
qvjpeg_generic_func qvjpeg_decode_huffman(const qvjpeg_info* info);
qvjpeg_generic_func qvjpeg_dct_quantization_inverse(const qvjpeg_info* info);

// Sampling queries.
int qvjpeg_max_ratio(const qvjpeg_info* info, const std::uint8_t* ratios);
int jpg_is_subsampling_444(const qvjpeg_info* info);
int jpg_is_subsampling_422(const qvjpeg_info* info);
// In 4:2:0 an MCU covers 16 by 16 pixels and holds 4 + 1 + 1 = 6 blocks; in 4:4:4 it covers 8 by 8
// and holds 3.
int jpg_is_subsampling_420(const qvjpeg_info* info);
int jpg_is_subsampling_411(const qvjpeg_info* info);

// Encoder.
qvjpeg_info* qvjpegenc_create(const char* path, const qvjpeg_allocator* allocator, void* user,
                              int* error);
// user is passed to the allocator callbacks, while funcs->handle is passed to the stream
// callbacks. The fuzz target accepts a null result as failure and passes null for error.
qvjpeg_info* qvjpegenc_create_for_writefuncs(const qvjpeg_write_funcs* funcs,
                                             const qvjpeg_allocator* allocator, void* user,
                                             int* error);
// The order is create, init, options, start, one process call per line, end. Height 0 leaves the
// height open. Width and height are 64 bits here but 16 bits in the record, so 65535 is the
// largest that fits.
int qvjpegenc_init(qvjpeg_info* info, std::uint64_t width, std::uint64_t height,
                   std::uint64_t channels, std::uint64_t bits, std::uint32_t sampling,
                   std::uint64_t quality);
int qvjpegenc_set_color_difference(qvjpeg_info* info, int on);
// Predictor 4, for example, is left + above - upper left: neighbours of 100, 104 and 98 predict
// 106, and only the difference is coded.
int qvjpegenc_set_lossless(qvjpeg_info* info, int optimise, int predictor, int point_transform);
int qvjpegenc_set_optimize_ht(qvjpeg_info* info, int on);
int qvjpegenc_set_jfif_attributes(qvjpeg_info* info, std::uint64_t x_density,
                                  std::uint64_t y_density);
int qvjpegenc_set_g3fax_attributes(qvjpeg_info* info, std::uint64_t resolution);
qvjpeg_app_marker* qvjpegenc_create_jfif_marker(qvjpeg_info* info, std::uint64_t x_density,
                                                std::uint64_t y_density);
qvjpeg_app_marker* qvjpegenc_create_g3fax_marker(qvjpeg_info* info, std::uint64_t resolution);
// JPEG application markers run from 0xE0 to 0xEF. The segment's own length field counts its two
// bytes, so a payload can hold at most 65533 bytes.
int qvjpegenc_set_app_marker(qvjpeg_info* info, const qvjpeg_app_marker* entry);
std::uint64_t qvjpegenc_get_n_app_markers(const qvjpeg_info* info);
// Both pointers may be null, as the fuzz target shows. A null interval means none was given, which
// is distinct from passing a value of 0.
int qvjpegenc_start(qvjpeg_info* info, qvjpeg_table_positions* positions,
                    std::int64_t* restart_interval);
// Takes one line of width * channels samples, two bytes each above 8 bits: 96 pixels of 3 channels
// at 12 bits make 576 bytes. Stop feeding lines once the result is below 1.
int qvjpegenc_process(qvjpeg_info* info, const std::uint8_t* line, std::uint64_t length);
// The fuzz target calls this on every path once creation was tried, even with a null context, so
// null must remain an accepted argument.
int qvjpegenc_end(qvjpeg_info* info);

// Decoder.
qvjpeg_info* qvjpegdec_create(const char* path, const qvjpeg_allocator* allocator, void* user,
                              int* error);
// The fuzz input passes a local callback record that is gone before the first line is decoded, so
// the pointer funcs must not be kept. It frees its stream record itself only when this returns
// null.
qvjpeg_info* qvjpegdec_create_for_readfuncs(const qvjpeg_read_funcs* funcs,
                                            const qvjpeg_allocator* allocator, void* user,
                                            int* error);
// When tables are borrowed from table_context, that context must outlive this one. Test for a
// result above 0, since a warning is also a success.
int qvjpegdec_init(qvjpeg_info* info, std::uint32_t requested_cspace, std::uint64_t length,
                   qvjpeg_info* table_context);
// Set between init and start. The fuzz input uses 1, 2, 4 and 8; a denominator of 4 turns each 8
// by 8 block into 2 by 2 samples.
int qvjpegdec_set_scale_denom(qvjpeg_info* info, std::uint32_t denom);
void qvjpegdec_set_bitreset(qvjpeg_info* info, std::int32_t lines);
std::uint32_t qvjpegdec_set_gray_extraction(qvjpeg_info* info, int on);
void qvjpegdec_set_ycc_to_rgb(qvjpeg_info* info, int on);
void qvjpegdec_set_in_cspace(qvjpeg_info* info, std::uint32_t code);
int qvjpegdec_start(qvjpeg_info* info);
// There is no length argument, so line must have room for qvjpegdec_get_line_bytes bytes. Call it
// at most once per line of the height.
int qvjpegdec_process(qvjpeg_info* info, std::uint8_t* line);
int qvjpegdec_end(qvjpeg_info* info);
// Has the type of free_func in qvjpeg_non_interleaved, whose per-scan decoders all read one stream
// copy and borrow tables from another context.
void qvjpeg_free_non_interleaved(qvjpeg_info* info);

// Decoder queries.
std::uint64_t qvjpegdec_get_width(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_height(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_bits(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_channels(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_out_channels(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_depth(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_out_depth(const qvjpeg_info* info);
// Ask after start, when scaling and colour options have been applied. The fuzz input takes 0 as
// nothing to decode.
std::uint64_t qvjpegdec_get_line_bytes(const qvjpeg_info* info);
std::uint32_t qvjpegdec_get_in_cspace(const qvjpeg_info* info);
std::uint32_t qvjpegdec_get_out_cspace(const qvjpeg_info* info);
std::uint32_t qvjpegdec_get_subsampling(const qvjpeg_info* info);
std::uint32_t qvjpegdec_get_resolution_unit(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_x_resolution(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_y_resolution(const qvjpeg_info* info);
std::uint64_t qvjpegdec_get_n_app_markers(const qvjpeg_info* info);
// i must be below qvjpegdec_get_n_app_markers; the record has room for 128 entries.
const qvjpeg_app_marker* qvjpegdec_get_app_marker(const qvjpeg_info* info, std::uint64_t i);
// A progressive picture needs the coefficients of the whole frame in memory until its last scan:
// 1024 by 1024 samples of one component take 2 MB at 16 bits.
int qvjpegdec_is_progressive(const qvjpeg_info* info);
int qvjpegdec_is_lossless(const qvjpeg_info* info);
int qvjpegdec_is_non_interleaved(const qvjpeg_info* info);
