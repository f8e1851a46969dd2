// The lossless (SOF3) branch of the codec: predictors, the glue to the zrhuff entropy coder,
// the restart-marker readers of lossless data and the line functions.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"
#include "kel/src/core/zrhuff/public/zrhuff.h"

namespace qvjpeg {

// Input side of a lossless decoder (`decoder_info`).
struct LosslessDecoder {
    // Owned by the decoder: allocated in size_input, released in termDecodeHuffmanForLossless.
    std::uint8_t* buffer;
    // Next byte to decode; points into buffer and returns to its start at each refill.
    std::uint8_t* cursor;
    // Offset of cursor from buffer after a row, 0 after a refill.
    std::int64_t consumed;
    // valid minus consumed. It goes negative when a row ran into the zeros behind the valid bytes,
    // which marks the data as corrupt.
    std::int64_t remaining;
    // Bytes of real stream data in buffer. Below capacity, and not 0, it means the last read came
    // up short and no further read is tried.
    std::int64_t valid;
    // Most stream bytes held at once: one row of all components at kLosslessBytesPerSample each.
    std::int64_t capacity;
    // Full size of buffer, larger than capacity by the zero-filled tail.
    std::uint64_t allocated;
    zrhuff_decode_info* huffman;
    // 1 when entropy decoding and prediction may run in one zrhuff call that writes the caller's
    // line.
    std::int32_t fused;
    // Points at pre_dc_value[0] when fused is set, the same flag the line driver raises at the
    // first row and after a restart.
    std::int32_t* first_flag;
    // 1 when the tables were built in zrhuff's 16-bit layout; the row functions must come from the
    // matching set.
    std::int32_t wide;
};

// Output side of a lossless encoder (`encoder_info`).
struct LosslessEncoder {
    // Per table, the number of codes of each length from 1 to 16 bits.
    std::uint8_t bits[4][16];
    // Up to 17 symbols per table, one for each difference category from 0 to 16.
    std::uint8_t values[4][17];
    std::uint8_t* output;
    std::uint64_t output_size;
    zrhuff_encode_info* huffman;
    std::uint16_t previous_first;
    std::uint32_t counts[4][17];
};

// What a row decoder or coder works on: one row per component, or the caller's line.
struct LosslessRows {
    // Indexed by component; null for a component this context does not decode.
    std::uint16_t* rows[4];
    // Used by the fused row functions in place of rows.
    std::uint8_t* line;
};

// The block function slots take a qvjpeg_block pointer, so the lossless branch passes its record
// through them in disguise. A function that does not cast it back must never be put in such a
// slot.
inline LosslessRows* rows_of(qvjpeg_block* block) { return reinterpret_cast<LosslessRows*>(block); }
inline qvjpeg_block* as_block(LosslessRows* rows) { return reinterpret_cast<qvjpeg_block*>(rows); }

using ReconstructPredFunc = int (*)(qvjpeg_info* info, std::uint16_t* const* differences,
                                    std::uint16_t* const* previous, std::uint16_t* const* out,
                                    int count, const std::uint64_t* widths, std::int32_t* first);
using PredictorRowFunc = void (*)(const std::uint16_t* a, const std::uint16_t* previous,
                                  std::uint16_t* out, std::uint64_t width);
using DiffPredFunc = int (*)(qvjpeg_info* info, std::uint16_t* const* samples,
                             std::uint16_t* const* previous, std::uint16_t* const* differences,
                             std::uint64_t width, int count, int first);
using StatisticsFunc = int (*)(qvjpeg_info* info, int component, int first, std::uint16_t* input,
                               std::uint16_t* differences, std::int32_t previous_first);
using OptimizeFunc = int (*)(qvjpeg_info* info);

// Sizes the input buffer and sets the refill threshold, so both stay in step: 640 samples of 3
// components need 17,280 bytes.
constexpr std::uint64_t kLosslessBytesPerSample = 9;

// The low four bits of the scan header's last field: 0x02 gives 2, and 0 means samples are not
// shifted.
inline int point_transform(const qvjpeg_info* info) { return scan_al(info); }
// 0 is the current row, 1 the previous row and 2 the difference row, the last two taken from
// lossless_line[0] and lossless_line[1].
inline std::uint16_t* row_at(const qvjpeg_image_buffer& b, int which) {
    return reinterpret_cast<std::uint16_t*>(which == 0 ? b.start : b.lossless_line[which - 1]);
}

// Predictors.
int _initReconstructPred(qvjpeg_info* info);
int initReconstructPredictor(qvjpeg_info* info);
int _initDiffPred(qvjpeg_info* info);
int initDifferencePredictor(qvjpeg_info* info);
// Has the signature of ReconstructPredFunc, the type the line driver casts its slot back to.
int reconstructPredictor(qvjpeg_info* info, std::uint16_t* const* differences,
                         std::uint16_t* const* previous, std::uint16_t* const* out, int count,
                         const std::uint64_t* widths, std::int32_t* first);
int differencePredictor(qvjpeg_info* info, std::uint16_t* const* samples,
                        std::uint16_t* const* previous, std::uint16_t* const* differences,
                        std::uint64_t width, int count, int first);

// Decoding.
int initDecodeHuffmanForLossless(qvjpeg_info* info);
// Also chooses the row function and sets huffpred, so it runs at set-up as well as at each
// restart.
int resetHuffmanDecodeForLossless(qvjpeg_info* info);
void termDecodeHuffmanForLossless(qvjpeg_info* info);
// Reads huffpred, so it gives the right answer only after resetHuffmanDecodeForLossless has run.
qvjpeg_context_func chooseLosslessDecodeDriver(const qvjpeg_info* info);
int _doDecompressLosslessJPEGGrayPred1Row(qvjpeg_info* info);
int _doDecompressLosslessJPEG3ChannelsPred1Row(qvjpeg_info* info);
int _doDecompressLosslessJPEG4ChannelsPred1Row(qvjpeg_info* info);
int _doDecompressLosslessJPEGGrayRow(qvjpeg_info* info);
int _doDecompressLosslessJPEGRow(qvjpeg_info* info);
int _doDecompressLosslessJPEGNonInterleaveRow(qvjpeg_info* info);

// Markers inside lossless data.
void _initReadRSTForLossless(qvjpeg_info* info);
int ReadRSTMarkerForLossless(qvjpeg_info* info);
int SkipRSTMarkerForLossless(qvjpeg_info* info, int n);
int SkipOneRSTMarkerForLossless(qvjpeg_info* info);
int SearchNextMarkerForLossless(qvjpeg_info* info);
int ReadByteForLossless(qvjpeg_info* info, std::uint8_t* byte);
int ReadDNLMarkerForLossless(qvjpeg_info* info);

// Line functions and their buffers.
int initLosslessRawData(qvjpeg_info* info, int encoder);

// Encoding.
int _initOptHuffTable(qvjpeg_info* info);
int initOptimizeHuffmanTable(qvjpeg_info* info);
int calculateDCHuffmanStatistics(qvjpeg_info* info, int component, int first, std::uint16_t* input,
                                 std::uint16_t* differences, std::int32_t previous_first);
int optimizeDCHuffTable(qvjpeg_info* info);
int encodeHuffmanRawTableInitForLossless(const std::uint32_t* counts, std::uint8_t* bits,
                                         std::uint8_t* values);
int initEncodeZRHuffmanForLossless(qvjpeg_info* info, int optimised);
int initEncodeHuffmanForLossless(qvjpeg_info* info);
void termEncodeHuffmanForLossless(qvjpeg_info* info);
int resetHuffmanEncodeForLossless(qvjpeg_info* info);
int _doCompressLosslessJPEG(qvjpeg_info* info);
int _doCompressLosslessJPEGOptimized(qvjpeg_info* info);
int runLosslessSecondPass(qvjpeg_info* info);
extern const std::uint8_t _defaultLengthTableForLossless[16];
extern const std::uint8_t _defaultValueTableForLossless[17];

}  // namespace qvjpeg
