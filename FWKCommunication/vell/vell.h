// VELL lossless image codec: a 32-byte header, then one bit stream that codes the image line by
// line in blocks of 32 pixels. Plain functions; every one returns a result code below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Result codes.
inline constexpr std::uint32_t VELL_OK = 0;
inline constexpr std::uint32_t VELL_ERR_ARGUMENT = 1;
inline constexpr std::uint32_t VELL_ERR_MEMORY = 2;
inline constexpr std::uint32_t VELL_ERR_HEADER = 3;
inline constexpr std::uint32_t VELL_ERR_STREAM = 4;
inline constexpr std::uint32_t VELL_ERR_DEPTH = 5;
inline constexpr std::uint32_t VELL_ERR_LEVEL = 6;
inline constexpr std::uint32_t VELL_ERR_MACRO_ID = 7;
inline constexpr std::uint32_t VELL_ERR_MICRO_ID = 8;
inline constexpr std::uint32_t VELL_ERR_TAB_ID = 9;
inline constexpr std::uint32_t VELL_ERR_DPCM = 10;
inline constexpr std::uint32_t VELL_ERR_NEED_DATA = 11;
inline constexpr std::uint32_t VELL_ERR_OUTPUT = 12;

inline constexpr std::uint32_t VELL_HEADER_BYTES = 32;
inline constexpr std::uint32_t VELL_BLOCK_PIXELS = 32;
// Largest row (line bytes) a stream may have; larger headers are refused as bad headers. Also
// keeps every size derived from the row in 32 bits.
inline constexpr std::uint32_t VELL_MAX_LINE_BYTES = 256 * 1024;

// Effort levels of the encoder.
inline constexpr std::uint32_t VELL_LEVEL_BEST = 0;
inline constexpr std::uint32_t VELL_LEVEL_HIGH = 1;
inline constexpr std::uint32_t VELL_LEVEL_SOSO = 2;
inline constexpr std::uint32_t VELL_LEVEL_LOW = 3;

struct vell_stream {
    const std::uint8_t* data;
    std::size_t length;
};

// Width, height and depth (bits per pixel) of an image: the header values.
struct vell_img_dimension {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t depth;
};

// Colour decorrelation: reference channel and the flags of channels 0 to 3.
struct vell_dpcm {
    std::uint32_t reference;
    std::uint32_t flag[4];
};

struct vell_image_info {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t depth;
    std::uint32_t line_bytes;
    std::uint32_t padded_line_bytes;
    std::uint32_t blocks_per_line;
    std::uint32_t last_block_width;
    std::uint32_t channels;
};

// Adaptive id order (move-to-front list): the id at each position and the fixed code of each
// position (code in the low 16 bits, length in the high 16 bits).
struct vell_id_list {
    std::uint8_t id_at[12];
    std::uint8_t pos_of[12];
    std::uint32_t code[12];
    std::uint8_t count;
    std::uint8_t kind;  // 0 macro, 1 micro, 2 tab
};

// Stream bytes in: copy at most count bytes to dst, return how many (0 when none are there).
using vell_read_callback = std::uint32_t (*)(std::uint8_t* dst, std::uint32_t count, void* user);
// Stream bytes out: return how many of the count bytes were accepted.
using vell_write_callback = std::uint32_t (*)(const std::uint8_t* src, std::uint32_t count,
                                              void* user);

struct vell_handle;

// Constant tables of the stream format.
extern const std::uint32_t vell_macro_id_table[12];
extern const std::uint32_t vell_micro_id_table[12];
extern const std::uint32_t vell_tab_id_table[8];
extern const std::uint32_t vell_run_table[24];
extern const std::uint32_t vell_bumpy3_code[2];
extern const std::uint32_t vell_bumpy4_code[4];
extern const std::uint32_t vell_bumpy5_code[8];
// Residual codes per k, indexed by the residual as a byte: code | length << 16.
extern const std::array<std::array<std::uint32_t, 256>, 7> vell_gc_table;
// Per k, by the next 9 stream bits: count of short codes, residual 1, residual 2, length 1,
// length 2.
extern const std::array<std::array<std::array<std::uint8_t, 5>, 512>, 7> vell_cs2e_table;
extern const std::uint32_t vell_lut[17];

const char* vell_get_version();
std::uint32_t vell_is_little_endian();
std::uint32_t vell_get_align(std::uint32_t n);

// Header and geometry.
std::uint32_t vell_decode_header(const vell_stream* stream, vell_img_dimension* info,
                                 vell_dpcm* dpcm);
std::uint32_t vell_info_init(vell_image_info* info, vell_img_dimension values);
std::uint32_t vell_get_img_dimension_ex(const vell_stream* stream, vell_img_dimension* dims);
std::uint32_t vell_get_worst_line_code_bytes(std::uint32_t* out, vell_img_dimension values);
std::uint32_t vell_get_worst_code_bytes(std::uint64_t* out, vell_img_dimension values);

// Id lists.
std::uint32_t vell_macro_id_mgr_init(vell_id_list* list);
std::uint32_t vell_macro_id_mgr_get_symbol(const vell_id_list* list, std::uint32_t* code,
                                           std::uint32_t id);
std::uint32_t vell_macro_id_mgr_get_macro_id(const vell_id_list* list, std::uint32_t* id,
                                             std::uint32_t position);
std::uint32_t vell_macro_id_mgr_get_order(const vell_id_list* list, std::uint32_t* position,
                                          std::uint32_t id);
std::uint32_t vell_macro_id_mgr_order_change(vell_id_list* list, std::uint32_t id);
std::uint32_t vell_micro_id_mgr_init(vell_id_list* list);
std::uint32_t vell_micro_id_mgr_get_symbol(const vell_id_list* list, std::uint32_t* code,
                                           std::uint32_t id);
std::uint32_t vell_micro_id_mgr_get_micro_id(const vell_id_list* list, std::uint32_t* id,
                                             std::uint32_t position);
std::uint32_t vell_micro_id_mgr_get_order(const vell_id_list* list, std::uint32_t* position,
                                          std::uint32_t id);
std::uint32_t vell_micro_id_mgr_order_change(vell_id_list* list, std::uint32_t id);
std::uint32_t vell_tab_id_mgr_init(vell_id_list* list);
std::uint32_t vell_tab_id_mgr_get_symbol(const vell_id_list* list, std::uint32_t* code,
                                         std::uint32_t id);
std::uint32_t vell_tab_id_mgr_get_tab_id(const vell_id_list* list, std::uint32_t* id,
                                         std::uint32_t position);
std::uint32_t vell_tab_id_mgr_get_order(const vell_id_list* list, std::uint32_t* position,
                                        std::uint32_t id);
std::uint32_t vell_tab_id_mgr_order_change(vell_id_list* list, std::uint32_t id);

// Decoding. A decoder in callback form pulls bytes through the callback; after result 11 it must
// be rewound before the next line call. The in-memory form borrows the stream.
vell_handle* vell_decode_alloc(vell_read_callback callback, void* user);
vell_handle* vell_decode_alloc_page(const vell_stream* stream);
std::uint32_t vell_decode_line(vell_handle* handle, std::uint8_t* out);
std::uint32_t vell_decode_line_nocopy(vell_handle* handle, std::uint8_t* out,
                                      const std::uint8_t* previous);
std::uint32_t vell_decode_rewind(vell_handle* handle);
void vell_decode_free(vell_handle* handle);
std::uint32_t vell_get_img_dimension(const vell_handle* handle, vell_img_dimension* dims);
std::uint32_t vell_decode_alloc_bytes(std::uint32_t* out, vell_img_dimension values);
std::uint32_t vell_decode_alloc_page_bytes(std::uint32_t* out, vell_img_dimension values);

// Bit counts: for a decoder readbits is the stream bits consumed (header included) and
// writebits the image bits produced; for an encoder the other way round.
std::uint32_t vell_get_readbits(const vell_handle* handle, std::uint32_t* out);
std::uint32_t vell_get_readbits_64(const vell_handle* handle, std::uint64_t* out);
std::uint32_t vell_get_writebits(const vell_handle* handle, std::uint32_t* out);
std::uint32_t vell_get_writebits_64(const vell_handle* handle, std::uint64_t* out);

// Encoding.
vell_handle* vell_encode_alloc(vell_img_dimension values, vell_write_callback callback, void* user);
std::uint32_t vell_encode_set_level(vell_handle* handle, std::uint32_t level);
std::uint32_t vell_encode_set_dpcm(vell_handle* handle, vell_dpcm dpcm);
std::uint32_t vell_encode_line(vell_handle* handle, const std::uint8_t* line);
std::uint32_t vell_encode_line_nocopy(vell_handle* handle, const std::uint8_t* line,
                                      const std::uint8_t* previous);
std::uint32_t vell_encode_snapshoot(vell_handle* handle);
std::uint32_t vell_encode_rewind(vell_handle* handle);
void vell_encode_free(vell_handle* handle);
std::uint32_t vell_encode_alloc_bytes(std::uint32_t* out, vell_img_dimension values);
