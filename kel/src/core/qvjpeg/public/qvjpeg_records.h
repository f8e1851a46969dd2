// Plain records of the JPEG codec: allocator pair, stream callbacks, APP segments, coefficient
// blocks, sample buffers, Huffman infos and the context itself.
#pragma once

#include <cstdint>

struct qvjpeg_info;

struct qvjpeg_allocator {
    void* (*alloc)(void* user, std::uint64_t size);
    void (*free)(void* user, void* p);
};

using qvjpeg_tell_func = std::int64_t (*)(void* handle);
using qvjpeg_seek_func = std::int64_t (*)(void* handle, std::int64_t position);

struct qvjpeg_read_funcs {
    int (*get)(void* handle);
    std::int64_t (*read)(void* handle, void* buffer, std::uint64_t n);
    qvjpeg_tell_func tell;
    qvjpeg_seek_func seek;
    std::int64_t (*size)(void* handle);
    void* handle;
};

struct qvjpeg_write_funcs {
    int (*put)(void* handle, int byte);
    std::int64_t (*write)(void* handle, const void* data, std::uint64_t n);
    qvjpeg_tell_func tell;
    qvjpeg_seek_func seek;
    void* handle;
};

struct qvjpeg_mem_stream {
    const std::uint8_t* base;
    const std::uint8_t* cursor;
    std::uint64_t size;
    qvjpeg_info* owner;
};

struct qvjpeg_app_marker {
    std::uint32_t marker;
    std::uint16_t length;
    std::uint8_t* data;
};

// Stream positions the writer reports: quantisation, DC and AC table of components 0 to 2.
struct qvjpeg_table_positions {
    std::uint64_t q0, q1, q2;
    std::uint64_t dc0, dc1, dc2;
    std::uint64_t ac0, ac1, ac2;
};

struct qvjpeg_block {
    std::int32_t coef[64];
    std::int32_t eob;
};

// A component's samples of one MCU row; `cursor` is the current line.
struct qvjpeg_image_buffer {
    std::uint64_t width;
    std::uint64_t lines;
    std::uint64_t stride;
    std::uint8_t* start;
    std::uint8_t* cursor;
    std::uint16_t mcu_width;
    std::uint64_t size;
    std::uint8_t* lossless_line[3];
};

// The part of a component's buffer that one conversion or resampling step works on.
struct qvjpeg_window {
    std::uint64_t width;
    std::uint64_t lines;
    std::uint64_t stride;
    std::uint8_t* ptr;
};

struct qvjpeg_huffman_code {
    std::int32_t length;
    std::uint64_t code;
};

struct qvjpeg_huffman_lookup {
    std::int32_t length;
    std::int32_t value;
};

struct qvjpeg_huffman_info {
    qvjpeg_huffman_code* code_table;
    std::uint8_t* length_table;
    std::uint8_t* value_table;
    std::int32_t n_values;
    std::int32_t first_value_index[16];
    std::int64_t min_code[16];
    std::int64_t max_code[16];
    std::int32_t symbol_space;
    qvjpeg_huffman_lookup* lookup_table;
};

// 64 values in natural order and, in an encoder, per position the reciprocal multiplier
// ceil(2^31 / Q) that quantises without a division.
struct qvjpeg_qtable {
    std::int32_t value[64];
    std::uint32_t* reciprocal;
};

using qvjpeg_block_func = void (*)(qvjpeg_info* info, qvjpeg_block* block, int component);
using qvjpeg_block_status_func = int (*)(qvjpeg_info* info, qvjpeg_block* block, int component);
using qvjpeg_context_func = int (*)(qvjpeg_info* info);
using qvjpeg_mcu_func = void (*)(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* first);
using qvjpeg_get_line_func = int (*)(qvjpeg_info* info, std::uint8_t* line);
using qvjpeg_put_line_func = int (*)(qvjpeg_info* info, const std::uint8_t* line,
                                     std::uint64_t length);
using qvjpeg_resample_func = void (*)(const qvjpeg_window* source, qvjpeg_window* destination,
                                      int h, int v, std::uint64_t first_size,
                                      std::uint64_t second_size);
using qvjpeg_generic_func = void (*)();
using qvjpeg_size_func = std::uint64_t (*)(void* a);
using qvjpeg_two_arg_func = int (*)(void* a, void* b);
using qvjpeg_four_arg_func = int (*)(void* a, void* b, void* c, void* d);

constexpr int kQvjpegMaxAppMarkers = 128;

// A stream whose components arrive in separate scans: the stream copy every per-scan decoder
// reads, the first component of each scan and the decoders.
struct qvjpeg_non_interleaved {
    std::uint8_t* stream;
    std::uint64_t stream_length;
    std::uint64_t* scan_components;
    qvjpeg_info** decoders;
    std::uint64_t count;
    void (*free_func)(qvjpeg_info* info);
};

struct qvjpeg_info {
    std::uint32_t quality;
    std::uint32_t out_cspace;
    std::uint32_t in_cspace;
    std::uint64_t bits;
    std::uint64_t out_channels;
    std::uint64_t channels;
    std::uint64_t bits_stored;
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t resolution_unit;
    std::uint64_t x_resolution, y_resolution;
    std::uint8_t h_ratio[4], v_ratio[4];
    std::uint64_t* table_pos[9];
    std::uint16_t lines_in_buffer;
    qvjpeg_image_buffer* raw_data;
    qvjpeg_put_line_func put_line_func;
    qvjpeg_get_line_func get_line_func;
    std::uint64_t mcu_rows, mcus_per_row, mcu_row_index;
    std::uint64_t mcus_since_restart;
    std::uint64_t mcus_to_skip;
    std::uint64_t block_capacity;
    std::int64_t block_cursor;

    // MCU geometry per component, and the frame's blocks per MCU.
    std::int32_t h_samp[4], v_samp[4];
    std::int32_t mcu_width[4], mcu_height[4];
    std::int32_t blocks_in_mcu[4];
    std::int32_t blocks_per_mcu;
    qvjpeg_block* blocks;
    // A progressive decoder's coefficients at 16 bits while they fit (else null).
    std::int16_t* narrow_coefficients;
    qvjpeg_mcu_func mcu_func, mcu_out_func;

    std::int32_t qtable_index[4];
    std::int32_t n_qtables;
    std::int32_t qtable_16bit;
    qvjpeg_qtable* qtable;
    std::uint64_t rst_counter;
    std::int64_t restart_interval;
    std::int32_t component_id[4];
    std::uint8_t last_marker, last_rst;
    std::int32_t pre_dc_value[4];
    std::int32_t dc_huffman_info_index[4], ac_huffman_info_index[4];
    std::int32_t n_dc_huffman_info, n_ac_huffman_info;
    qvjpeg_huffman_info* dc_huffman_info;
    qvjpeg_huffman_info* ac_huffman_info;
    qvjpeg_huffman_info default_huffman_info[4];
    std::int64_t dht_num;
    std::uint8_t dht_is_dc[4];
    std::uint8_t* dht_length_table[4];
    std::uint8_t* dht_value_table[4];
    qvjpeg_context_func huffman_reset_func;

    // Bit writer: partial output byte, its bit count and the status of the current block.
    std::uint8_t bit_byte;
    std::int32_t bit_count;
    std::int32_t block_status;
    // Bit reader of the entropy decoder: zero bits inserted past the data, 1 while data may be
    // read (-9999 once a marker was met), and the last byte read.
    std::uint64_t bit_buffer;
    std::int32_t bits_in_buffer;
    std::int32_t pad_bits;
    std::int32_t input_state;
    std::uint8_t last_byte;

    std::int32_t huffman_value_count[4];

    // Resampling per component: function and its two sizes; the zig-zag table.
    qvjpeg_resample_func resample_func[4];
    std::uint64_t resample_size1[4], resample_size2[4];
    const std::int32_t* zigzag;

    std::int32_t huffman_borrowed, qtables_borrowed;
    char* comment;
    std::uint64_t comment_length, comment_capacity;
    qvjpeg_context_func decode_func;
    qvjpeg_block_status_func huffman_decode_func;
    qvjpeg_generic_func reconstruct_pred_func, reconstruct_predictor_row_func;
    std::int32_t eob_run;
    std::uint8_t scan_header[2 + 1 + 8 + 3];
    std::int32_t component_in_scan[4];
    std::int32_t frame_marker;
    std::uint8_t frame_header[2 + 1 + 1 + 2 + 2 + 1 + 12];
    std::int32_t found_marker;
    std::int32_t gray_extraction;
    std::int32_t lookup_width;
    std::int32_t huffman_tables_present;

    // Buffered input of the entropy decoder; the MCU handler's sample-range pointer.
    std::uint8_t* input_buffer;
    std::uint64_t input_length, input_position;
    std::uint64_t input_left;
    const std::int32_t* range_limit;

    // Dequantisation.
    std::int32_t* dequantize;

    std::int32_t sof_height_pos;
    std::int32_t reduce_mode;
    qvjpeg_block_func idct_func[4];
    std::uint32_t scale_denom;

    // Scaled decoding per component: inverse-DCT reduction, horizontal magnification and
    // vertical reduction of the resampling step.
    std::int32_t idct_reduction[4];
    std::uint8_t h_magnify[4], v_reduce[4];

    std::int32_t bitreset, bitreset_counter;
    void* user;
    void* handle;
    qvjpeg_block_func fdct_func;
    qvjpeg_context_func encode_func;
    qvjpeg_block_status_func huffman_encode_func;
    qvjpeg_generic_func diff_pred_func, difference_predictor_row_func;
    qvjpeg_generic_func calc_huff_statistics_func, opt_huff_table_func;
    qvjpeg_context_func input_rst_func, skip_rst_func;
    std::int32_t quantizing;
    std::int32_t huffpred;
    std::int32_t requested_cspace;
    std::uint64_t data_size;
    void* encoder_info;
    void* decoder_info;
    std::uint64_t lines_written;
    void* (*alloc)(void* user, std::uint64_t size);
    void (*free)(void* user, void* p);
    qvjpeg_tell_func tell;
    qvjpeg_seek_func seek;
    std::int64_t (*size)(void* handle);
    int (*put)(void* handle, int byte);
    std::int64_t (*write)(void* handle, const void* data, std::uint64_t n);
    int (*get)(void* handle);
    std::int64_t (*read)(void* handle, void* buffer, std::uint64_t n);
    std::int32_t state;
    std::uint64_t n_app_markers;
    qvjpeg_app_marker app_markers[kQvjpegMaxAppMarkers];
    std::uint8_t* line_out;
    std::int32_t optimized;
    std::int32_t color_difference;
    void* non_interleaved;
    // The table context given at init; the per-scan decoders of a non-interleaved stream borrow
    // from it rather than from a main context whose tables are by then the last scan's.
    qvjpeg_info* table_source;
    std::int32_t component_index;
    std::int64_t stream_start;
    std::uint8_t sampling_factors[8];
    std::int32_t alignment128_mcu_block;
    std::int32_t use_zripp;

    // External decoding slots.
    qvjpeg_generic_func ext_decode_huffman, ext_dct_quantization_inverse, ext_main_third;
    qvjpeg_generic_func ext_color_convertion;
    qvjpeg_two_arg_func ext_is_huffman_decoder_effective;
    qvjpeg_generic_func ext_initiate_huffman_decoding_process_info;
    qvjpeg_generic_func ext_set_decoding_tables;
    qvjpeg_two_arg_func ext_is_setting_tables;
    qvjpeg_four_arg_func ext_make_decoding_table;
    qvjpeg_size_func ext_decoding_info_size, ext_dc_decoding_table_size, ext_ac_decoding_table_size;
};
