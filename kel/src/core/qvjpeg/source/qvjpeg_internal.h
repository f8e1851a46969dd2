// The codec modules' internal functions and constant tables. Each module reaches the others
// through these and through the context's function slots.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"

// Hot integer loops are also built for AVX2 (its 32-bit vector multiply is missing from the
// baseline x86-64 set); the loader picks the build the processor runs. Same results either way.
// Not under ThreadSanitizer: the loader runs the clone resolvers before its runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define QVJPEG_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QVJPEG_VECTOR_CLONES
#endif

namespace qvjpeg {

// Result codes shared by all modules.
constexpr int kOk = 1;
constexpr int kNoMemory = -1;
constexpr int kInvalid = -2;
constexpr int kBadComponents = -3;
constexpr int kCorrupt = -3;
constexpr int kDamaged = 3;
constexpr int kCorrectedScan = 13;
constexpr int kSkippedMarker = 14;
constexpr int kOpenFailed = -10;
constexpr int kIoFailed = -11;
constexpr int kNotJpeg = -12;
constexpr int kMalformed = -13;
constexpr int kUnsupportedFrame = -14;
constexpr int kUnsupported = -50;
constexpr int kWrongState = -9997;
constexpr int kPastEnd = -9998;
constexpr int kMarkerInData = -9999;

constexpr std::int32_t kBaselineMarker = 0xC0;
constexpr std::int32_t kProgressiveMarker = 0xC2;
constexpr std::int32_t kLosslessMarker = 0xC3;

// No buffer a header asks for may exceed this.
constexpr std::uint64_t kDecodeMemoryLimit = std::uint64_t{2} << 30;

// a x b, or false when the product overflows 64 bits or exceeds the decode memory limit.
bool checked_size(std::uint64_t a, std::uint64_t b, std::uint64_t* product);

// Context allocation with the size check of every header-derived buffer.
void* allocate_zeroed(qvjpeg_info* info, std::uint64_t count, std::uint64_t size);

// For each zig-zag index the natural index (row by row) of the coefficient.
inline constexpr std::int32_t kZigzagOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Sample-range table of 2,048 entries; a centred value v reads range_lut_ptr[640 + v].
extern const std::int32_t* const range_lut_ptr;

// Huffman infos.
int _makeHuffmanInfo(qvjpeg_info* info, qvjpeg_huffman_info* huffman, const std::uint8_t* counts,
                     const std::uint8_t* values, std::int32_t symbol_space);
void _destroyHuffmanInfos(qvjpeg_info* info);
void _destroyHuffmanInfo(qvjpeg_info* info, qvjpeg_huffman_info* huffman);
void _destroyHuffmanTable(qvjpeg_info* info, void* block);

// Transform stage.
extern const std::int32_t _qTableForB[64];
extern const std::int32_t _qTableForC[64];
extern const std::int32_t* const _qFactorFixed;  // 101 entries
const std::int32_t* scale4dct_table();
int _initQuantization(qvjpeg_info* info, int mode, std::uint32_t quality);
void _termQuantization(qvjpeg_info* info);
const std::int32_t* _getDefaultQTable(int chrominance);
const std::int32_t* _getZigzagTable();
void _initFdct(qvjpeg_info* info);
// The forward DCT leaves the coefficients with this many fraction bits, so that the block coder
// rounds them once, as it quantises: rounding to whole units first moves halves across.
constexpr int kCoefficientFractionBits = 3;
void _dct_original(qvjpeg_info* info, qvjpeg_block* block, int component);
int _initIdct(qvjpeg_info* info);
void _idct(qvjpeg_info* info, qvjpeg_block* block, int component);
void _idct_4x4(qvjpeg_info* info, qvjpeg_block* block, int component);
void _idct_2x2(qvjpeg_info* info, qvjpeg_block* block, int component);
void _idct_1x1(qvjpeg_info* info, qvjpeg_block* block, int component);
void _idctWithDequantize(qvjpeg_info* info, qvjpeg_block* block, int component);

// MCU handler and sample lines.
int _initMCUHandler(qvjpeg_info* info, int encoder);
void _termMCUHandler(qvjpeg_info* info);
void _fromMCU(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* first);
// A run of MCUs for _fromMCU or _fromInterleavedMCU of a frame of one block row per MCU: windows
// as wide as the run, the blocks of component c side by side from firsts[c] on.
void _fromMCURun(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* const* firsts);
void _fromInterleavedMCU(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* first);
void _fromInterleavedMCU_extract_gray(qvjpeg_window* windows, qvjpeg_info* info,
                                      qvjpeg_block* first);
void _toMCU(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* first);
void _toInterleavedMCU(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* first);
int _initRawDataHandler(qvjpeg_info* info, int encoder);
void _termRawDataHandler(qvjpeg_info* info);
std::uint64_t _putLinePadding(qvjpeg_info* info);
void _refreshImageBuffers(qvjpeg_info* info);
void _clearImageBuffers(qvjpeg_info* info);
std::uint8_t _sampleFromCentred(const qvjpeg_info* info, std::int32_t v);

// Chroma resampling.
void _initScale(qvjpeg_info* info, int encoder);
void _magnifyComponents(qvjpeg_info* info, qvjpeg_window* windows);
void _reduceXY(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v, std::uint64_t size1,
               std::uint64_t size2);
void _reduceX(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v, std::uint64_t size1,
              std::uint64_t size2);
void _reduceY(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v, std::uint64_t size1,
              std::uint64_t size2);
void _magnifyX(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v, std::uint64_t size1,
               std::uint64_t size2);
void _magnifyY(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v, std::uint64_t size1,
               std::uint64_t size2);
void _magnifyXY(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v, std::uint64_t size1,
                std::uint64_t size2);
void _magnifyX_reduceY(const qvjpeg_window* src, qvjpeg_window* dst, int h, int v,
                       std::uint64_t size1, std::uint64_t size2);

// Sequential Huffman encoding.
extern const std::uint8_t _defaultLengthTableForDCBrightness[16];
extern const std::uint8_t _defaultValueTableForDCBrightness[12];
extern const std::uint8_t _defaultLengthTableForDCColor[16];
extern const std::uint8_t _defaultValueTableForDCColor[12];
extern const std::uint8_t _defaultLengthTableForACBrightness[16];
extern const std::uint8_t _defaultValueTableForACBrightness[162];
extern const std::uint8_t _defaultLengthTableForACColor[16];
extern const std::uint8_t _defaultValueTableForACColor[162];
int _initEncodeHuffman(qvjpeg_info* info);
int _huffmanEncode1Block(qvjpeg_info* info, qvjpeg_block* block, int component);
void _putCode(qvjpeg_info* info, std::uint64_t bits, int length);
int _forceOutHuffmanCode(qvjpeg_info* info);
void _termEncodeHuffman(qvjpeg_info* info);
const std::uint8_t* _getDefaultHuffmanLengthTable(int kind);
const std::uint8_t* _getDefaultHuffmanValueTable(int kind);

// Code-stream writer.
int _outputJIFHeader(qvjpeg_info* info);
int _outJIFDHT(qvjpeg_info* info);
int _outJIFRST(qvjpeg_info* info);
int _outJIFEOI(qvjpeg_info* info);
void release_app_markers(qvjpeg_info* info);

// Encoder driver.
int _doCompressJPEG(qvjpeg_info* info);

// Byte input of the decoder: straight through the callbacks until the entropy decoder's
// buffer exists, from that buffer afterwards (where nothing can be skipped by seeking).
constexpr std::uint64_t kInputBufferSize = 8192;
bool refill_input(qvjpeg_info* info);
int input_byte(qvjpeg_info* info);
int input_short(qvjpeg_info* info);
bool input_bytes(qvjpeg_info* info, void* destination, std::uint64_t n);
int input_skip(qvjpeg_info* info, std::uint64_t n);

// Code-stream reader.
int _inputJIFHeader(qvjpeg_info* info);
int _searchNextMarker(qvjpeg_info* info);
int _nextScanHead(qvjpeg_info* info);
int _inJIFHuffman(qvjpeg_info* info);
int _inJIFQuantization(qvjpeg_info* info);
int _inJIFScanHeader(qvjpeg_info* info);
int _inJIFFrameHeader(qvjpeg_info* info, int marker);
int _inJIFRSTInt(qvjpeg_info* info);
int _inDNLData(qvjpeg_info* info);
int _inJIFApplication(qvjpeg_info* info, int marker);
int _inJIFComment(qvjpeg_info* info);
int _inJIFRST(qvjpeg_info* info);
int _inJIFMultiscanRST(qvjpeg_info* info);
int _skipRST(qvjpeg_info* info, int count);
int skip_one_rst(qvjpeg_info* info);
int _skipToJIFEOI(qvjpeg_info* info);

// Scan header fields.
inline int scan_ns(const qvjpeg_info* info) { return info->scan_header[2]; }
inline int scan_ss(const qvjpeg_info* info) { return info->scan_header[11]; }
inline int scan_se(const qvjpeg_info* info) { return info->scan_header[12]; }
inline int scan_ah(const qvjpeg_info* info) { return info->scan_header[13] >> 4; }
inline int scan_al(const qvjpeg_info* info) { return info->scan_header[13] & 0x0F; }

// Huffman decoding.
int _makeDecodeLUT(qvjpeg_info* info, qvjpeg_huffman_info* huffman, int width);
int _initDecodeHuffman(qvjpeg_info* info, int width);
int _resetHuffmanDecode(qvjpeg_info* info);
void _termDecodeHuffman(qvjpeg_info* info);
int _huffmanDecode1Block(qvjpeg_info* info, qvjpeg_block* block, int component);
// What the blocks of one component of a sequential scan decode with: its tables (null where the
// scan names none), their fast tables, its dequantisation, and whether only the DC coefficient is
// kept (a block reduced to one sample).
struct BlockTables {
    const qvjpeg_huffman_info* dc;
    const qvjpeg_huffman_info* ac;
    const std::uint32_t* dc_fast;  // null for a table without one
    const std::uint32_t* ac_fast;  // never null
    const std::int32_t* dequant;
    bool dc_only;
};
// A decoder of one component of an interleaved frame passes over the others' blocks.
inline bool skips_component(const qvjpeg_info* info, int c) {
    return info->component_index >= 0 && c != info->component_index;
}
// The blocks of an MCU the decoder takes, component by component in order: the component, its
// first block in the MCU and their count, and what they decode with. They hold for a row of MCUs
// until the entropy decoder is reset.
struct McuPart {
    int component, first, count;
    BlockTables tables;
};
struct McuTables {
    int parts;
    McuPart part[4];
    int stride;  // blocks from one MCU to the next in the block buffer
    int batch;   // MCUs the block buffer holds
    // Set by a caller whose writer takes runs of MCUs (false from find_mcu_tables): the blocks
    // of a call's MCUs part by part, each part's blocks of all of them side by side.
    bool runs;
};
void find_mcu_tables(qvjpeg_info* info, McuTables* tables);
// MCUs the block buffer of a sequential decoder holds: a few dozen blocks' worth, so that one
// call decodes the MCUs of a stretch of the row while their blocks stay in the first-level cache.
inline int mcus_in_block_buffer(const qvjpeg_info* info) {
    constexpr int kBlocks = 64;
    return info->blocks_per_mcu > 0 && info->blocks_per_mcu < kBlocks
               ? kBlocks / static_cast<int>(info->blocks_per_mcu)
               : 1;
}
// Up to `count` MCUs of a sequential scan from info->blocks on, as _huffmanDecode1Block decodes
// their blocks one after the other (the blocks of a skipped component left as they are): one
// after the other `stride` blocks apart, or with `runs` the blocks of part i of MCU m at
// part[i].first * count + m * part[i].count. Stops after the first MCU whose block fails. The
// MCUs decoded whole in *decoded; kOk, or the status of the block that failed.
int _huffmanDecodeMCUs(qvjpeg_info* info, const McuTables& tables, int count, int* decoded);
int _huffmanDecodeDCProgressiveFirst(qvjpeg_info* info, qvjpeg_block* block, int component);
int _huffmanDecodeDCProgressiveAddBit(qvjpeg_info* info, qvjpeg_block* block, int component);
int _huffmanDecodeACProgressiveFirst(qvjpeg_info* info, qvjpeg_block* block, int component);
int _huffmanDecodeACProgressiveAddBit(qvjpeg_info* info, qvjpeg_block* block, int component);
int _doProgressiveHuffmanDecode(qvjpeg_info* info);

// Decode drivers.
int _doDecompressJPEG(qvjpeg_info* info);
int _doDecompressJPEG_ExtractGray(qvjpeg_info* info);
// YCbCr to RGB, every sampling.
int _doDecompressJPEG_TC(qvjpeg_info* info);
int _doDecompressProgressiveJPEG(qvjpeg_info* info);
int _doDecompressProgressiveJPEG_ExtractGray(qvjpeg_info* info);

// Streams whose components arrive in separate scans.
int start_non_interleaved(qvjpeg_info* info);
int process_non_interleaved(qvjpeg_info* info, std::uint8_t* line);

}  // namespace qvjpeg
