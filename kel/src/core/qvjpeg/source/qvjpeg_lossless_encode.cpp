// Lossless encoding: the zrhuff set-up, the per-line drivers with and without optimised tables,
// the second pass of optimised tables and the flush.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

// Codes lines of samples as Huffman-coded prediction differences in one of two ways. With the
// default table, a line is predicted, coded and written as it arrives. With optimised tables, its
// differences are stored and counted, and a second pass then builds the tables, writes the header
// and codes the stored rows. Both share the encoder object behind info, the row buffers of each
// component and the sample count since the last restart, which the two passes must advance alike.
// Set-up comes before the first line, and the second pass after the last.
constexpr std::int32_t kLosslessSymbols = 17;

LosslessEncoder* encoder_of(qvjpeg_info* info) {
    return static_cast<LosslessEncoder*>(info->encoder_info);
}

int components(const qvjpeg_info* info) { return static_cast<int>(info->channels); }

// No bytes is a success: a short row may leave its bits in the coder's state without filling a
// byte. A write that returns zero or less is an I/O failure.
int write_coded(qvjpeg_info* info, std::uint64_t bytes) {
    if (bytes == 0) return kOk;
    return qvjpeg_write(info, encoder_of(info)->output, bytes) > 0 ? kOk : kIoFailed;
}

// The block is a LosslessRows passed through the generic callback type by as_block, and rows_of
// undoes that. This form codes with the default table, one row of differences per component.
int encodeHuffmanForLossless(qvjpeg_info* info, qvjpeg_block* block, int) {
    LosslessEncoder* e = encoder_of(info);
    std::uint64_t bytes = 0;
    zrhuff_EncodeHuffman(rows_of(block)->rows, info->width, components(info), e->output, &bytes,
                         e->huffman);
    return write_coded(info, bytes);
}

// Codes a stored row of a single component; the set-up picks it over the colour form below when
// there is one channel.
int optimizeHuffmanEncodeForLossless1ChannelRow(qvjpeg_info* info, qvjpeg_block* block, int) {
    LosslessEncoder* e = encoder_of(info);
    std::uint64_t bytes = 0;
    zrhuff_OptEncodeHuffmanGrayRow(rows_of(block)->rows, info->width, e->output, &bytes,
                                   e->huffman);
    return write_coded(info, bytes);
}

int optimizeHuffmanEncodeForLosslessRow(qvjpeg_info* info, qvjpeg_block* block, int) {
    LosslessEncoder* e = encoder_of(info);
    std::uint64_t bytes = 0;
    zrhuff_OptEncodeHuffmanColorRow(rows_of(block)->rows, info->width, components(info), e->output,
                                    &bytes, e->huffman);
    return write_coded(info, bytes);
}

// Sample rows of the line just put: one component of 16 bits without a point transform is
// read in the caller's line itself.
void sample_rows(qvjpeg_info* info, std::uint16_t** samples, std::uint16_t** previous) {
    for (int c = 0; c < components(info); ++c) {
        // Row 0 holds the current samples and row 1 the line above; the unoptimised driver puts
        // its differences in row 2.
        samples[c] = row_at(info->raw_data[c], 0);
        previous[c] = row_at(info->raw_data[c], 1);
    }
    if (components(info) == 1 && info->bits == 16 && point_transform(info) == 0)
        samples[0] = reinterpret_cast<std::uint16_t*>(info->line_out);
}

// Must run after prediction, which still reads the old line above. It copies instead of swapping
// pointers because samples[0] may be the caller's own line.
void keep_previous(qvjpeg_info* info, std::uint16_t* const* samples,
                   std::uint16_t* const* previous) {
    for (int c = 0; c < components(info); ++c)
        std::memcpy(previous[c], samples[c], info->raw_data[c].size);
}

// Asked before a line is coded, so a marker goes between lines and none follows the last. The
// count grows by a whole width and is tested for equality, so the interval is met only if it is a
// multiple of the width: with width 27, 54 is reached after two lines, but 40 is stepped over.
bool restart_due(const qvjpeg_info* info) {
    return info->restart_interval > 0 &&
           info->mcus_since_restart == static_cast<std::uint64_t>(info->restart_interval);
}

int write_restart(qvjpeg_info* info) {
    // The coder's pending bits must go out first, or the end of the interval would land behind the
    // marker.
    int r = info->huffman_reset_func(info);
    if (r < 0) return r;
    if ((r = _outJIFRST(info)) < 0) return r;
    info->mcus_since_restart = 0;
    return kOk;
}

// Where a component's next stored difference row goes, and moving on past it.
std::uint16_t* store_row(const qvjpeg_image_buffer& b) {
    return reinterpret_cast<std::uint16_t*>(b.lossless_line[2]);
}
// Call once per line after the row is filled or coded; the second pass then finds the rows at the
// same steps.
void advance_store(qvjpeg_info* info) {
    for (int c = 0; c < components(info); ++c)
        info->raw_data[c].lossless_line[2] += info->raw_data[c].size;
}

}  // namespace

// Installs the hooks for the optimised path: statistics for each line and the table builder for
// the second pass. They are stored under a generic type, so callers must cast them back to the
// matching type before the call.
int _initOptHuffTable(qvjpeg_info* info) {
    if (info->frame_marker != kLosslessMarker) return kUnsupported;
    info->calc_huff_statistics_func =
        reinterpret_cast<qvjpeg_generic_func>(calculateDCHuffmanStatistics);
    info->opt_huff_table_func = reinterpret_cast<qvjpeg_generic_func>(optimizeDCHuffTable);
    return kOk;
}

int initOptimizeHuffmanTable(qvjpeg_info* info) { return _initOptHuffTable(info); }

// Works in two modes. With predictor 1 and one component, input holds samples, and one call
// predicts, counts and fills differences. Otherwise input already holds differences, which are
// only counted, and the last two arguments are not used.
int calculateDCHuffmanStatistics(qvjpeg_info* info, int component, int first, std::uint16_t* input,
                                 std::uint16_t* differences, std::int32_t previous_first) {
    LosslessEncoder* e = encoder_of(info);
    int r;
    if (scan_ss(info) == 1 && components(info) == 1) {
        // Width of a sample after the point transform: 12 stored bits with a transform of 1 leave
        // 11.
        const int bits = static_cast<int>(info->bits_stored) - point_transform(info);
        r = zrhuff_DiffPredAndGetHuffmanStatistics(info->width, component, bits, first,
                                                   previous_first, input, e->huffman,
                                                   e->counts[component], differences);
    } else {
        r = zrhuff_GetHuffmanStatistics(info->width, component, input, e->huffman,
                                        e->counts[component]);
    }
    return r == 0 ? kOk : kCorrupt;
}

// Turns the category counts into one table per component. The same lengths and values go to the
// header and to the coder, and they must agree or the stream cannot be decoded.
int optimizeDCHuffTable(qvjpeg_info* info) {
    LosslessEncoder* e = encoder_of(info);
    const int n = components(info);
    if (n > 4) return kUnsupported;
    info->dht_num = n;
    for (int i = 0; i < n; ++i) {
        // Component i is coded with table i, so its scan selector names table i.
        info->dc_huffman_info_index[i] = i;
        std::memset(e->bits[i], 0, sizeof(e->bits[i]));
        std::memset(e->values[i], 0, sizeof(e->values[i]));
        encodeHuffmanRawTableInitForLossless(e->counts[i], e->bits[i], e->values[i]);
        qvjpegenc_set_dht_dc_length_table(info, i, e->bits[i]);
        qvjpegenc_set_dht_dc_value_table(info, i, e->values[i]);
        zrhuff_MakeZRHuffmanTable(e->bits[i], e->values[i], e->huffman, i);
    }
    return kOk;
}

// Allocates the coder's block and the output buffer and picks the row function. A failure frees
// nothing here; termEncodeHuffmanForLossless releases what was already obtained.
int initEncodeZRHuffmanForLossless(qvjpeg_info* info, int optimised) {
    LosslessEncoder* e = encoder_of(info);
    info->huffman_reset_func = resetHuffmanEncodeForLossless;
    const int n = components(info);
    // Only the optimised mode sizes the block by the page. The product is taken in 64 bits, as
    // 60000 by 60000 is 3600000000, beyond a signed 32-bit integer.
    const std::uint64_t step = optimised ? std::uint64_t{info->width} * info->height : 0;
    // Sizes above the memory limit are refused before anything is allocated.
    e->huffman = static_cast<zrhuff_encode_info*>(
        allocate_zeroed(info, 1, zrhuff_CalcEncodeInfoSize(step, n)));
    if (!e->huffman) return kNoMemory;
    // Takes the same two values as the size calculation above, and must precede the table calls,
    // which write into this block.
    zrhuff_MakeEncodeInfo(step, n, e->huffman);
    if (optimised) {
        info->huffman_encode_func = n == 1 ? optimizeHuffmanEncodeForLossless1ChannelRow
                                           : optimizeHuffmanEncodeForLosslessRow;
    } else {
        info->huffman_encode_func = encodeHuffmanForLossless;
        const qvjpeg_huffman_info& table = info->default_huffman_info[0];
        // Every component gets the same default table, in line with the selectors, which are all 0
        // in this mode.
        for (int c = 0; c < n; ++c)
            zrhuff_MakeZRHuffmanTable(table.length_table, table.value_table, e->huffman, c);
    }
    // Room for one coded line of all components; a size that does not pass the check is reported
    // as lack of memory.
    if (!checked_size(std::uint64_t{info->width} * n, kLosslessBytesPerSample, &e->output_size))
        return kNoMemory;
    e->output = static_cast<std::uint8_t*>(allocate_zeroed(info, 1, e->output_size));
    return e->output ? kOk : kNoMemory;
}

// Without optimisation, makes the default table and registers it as the single DC table of the
// header. With it, no table exists yet: optimizeDCHuffTable makes them later and replaces the zero
// selectors.
int initEncodeHuffmanForLossless(qvjpeg_info* info) {
    for (int c = 0; c < 4; ++c) info->dc_huffman_info_index[c] = info->ac_huffman_info_index[c] = 0;
    if (!info->optimized) {
        qvjpeg_huffman_info* held = &info->default_huffman_info[0];
        const int made = _makeHuffmanInfo(info, held, _defaultLengthTableForLossless,
                                          _defaultValueTableForLossless, kLosslessSymbols);
        if (made < 0) return made;
        info->dht_num = 1;
        info->dht_is_dc[0] = 1;
        // The header entries point at the tables in held, so these must stay alive until the
        // header is written.
        info->dht_length_table[0] = held->length_table;
        info->dht_value_table[0] = held->value_table;
    }
    return initEncodeZRHuffmanForLossless(info, info->optimized);
}

// Accepts an info without an encoder, and clears both pointers so that they do not dangle.
void termEncodeHuffmanForLossless(qvjpeg_info* info) {
    LosslessEncoder* e = encoder_of(info);
    if (!e) return;
    qvjpeg_free(info, e->huffman);
    qvjpeg_free(info, e->output);
    e->huffman = nullptr;
    e->output = nullptr;
}

// Resets the coder's state and writes what it still held, at most the two bytes of tail. Nothing
// is written if no bits were pending.
int resetHuffmanEncodeForLossless(qvjpeg_info* info) {
    LosslessEncoder* e = encoder_of(info);
    std::uint8_t tail[2];
    std::uint64_t bytes = 0;
    zrhuff_EncodeHuffmanStateInit(tail, &bytes, e->huffman);
    if (bytes == 0) return kOk;
    return qvjpeg_write(info, tail, bytes) > 0 ? kOk : kIoFailed;
}

int _doCompressLosslessJPEG(qvjpeg_info* info) {
    // The count already includes this line, so 1 means the first, which has no line above to
    // predict from.
    int first = info->lines_written == 1;
    if (restart_due(info)) {
        const int r = write_restart(info);
        if (r < 0) return r;
        // Prediction starts afresh after a restart, as on the first line of the page.
        first = 1;
    }
    // Counts pixels, not samples: the width is added once whatever the number of components.
    info->mcus_since_restart += info->width;
    std::uint16_t* samples[4] = {};
    std::uint16_t* previous[4] = {};
    LosslessRows differences{};
    sample_rows(info, samples, previous);
    for (int c = 0; c < components(info); ++c) differences.rows[c] = row_at(info->raw_data[c], 2);
    const auto predict = reinterpret_cast<DiffPredFunc>(info->diff_pred_func);
    const int r =
        predict(info, samples, previous, differences.rows, info->width, components(info), first);
    if (r < 0) return r;
    keep_previous(info, samples, previous);
    return info->huffman_encode_func(info, as_block(&differences), 0);
}

// First pass of the optimised mode: stores and counts differences but writes nothing. At a restart
// it only resets the prediction; the second pass puts the markers at the same lines.
int _doCompressLosslessJPEGOptimized(qvjpeg_info* info) {
    int first = info->lines_written == 1;
    if (restart_due(info)) {
        info->mcus_since_restart = 0;
        first = 1;
    }
    info->mcus_since_restart += info->width;
    std::uint16_t* samples[4] = {};
    std::uint16_t* previous[4] = {};
    std::uint16_t* stored[4] = {};
    sample_rows(info, samples, previous);
    for (int c = 0; c < components(info); ++c) stored[c] = store_row(info->raw_data[c]);
    const auto statistics = reinterpret_cast<StatisticsFunc>(info->calc_huff_statistics_func);
    LosslessEncoder* e = encoder_of(info);
    // Predictor 1 needs just the first sample of the line above, so that sample is kept instead of
    // copying the line. It is replaced only after the statistics call has used the old one.
    if (scan_ss(info) == 1 && components(info) == 1) {
        const int r = statistics(info, 0, first, samples[0], stored[0], e->previous_first);
        e->previous_first = samples[0][0];
        advance_store(info);
        return r;
    }
    const auto predict = reinterpret_cast<DiffPredFunc>(info->diff_pred_func);
    const int r = predict(info, samples, previous, stored, info->width, components(info), first);
    if (r < 0) return r;
    for (int c = 0; c < components(info); ++c) {
        // The rows already hold differences, so there is no output row and no first-line case to
        // pass.
        const int counted = statistics(info, c, 0, stored[c], nullptr, 0);
        if (counted < 0) return counted;
    }
    keep_previous(info, samples, previous);
    advance_store(info);
    return r;
}

// Rewinds each store to its start, then builds the tables before writing the header that carries
// them. It codes lines_written rows, so a page ended early yields just the lines received.
int runLosslessSecondPass(qvjpeg_info* info) {
    for (int c = 0; c < components(info); ++c)
        info->raw_data[c].lossless_line[2] = info->raw_data[c].lossless_line[1];
    int r = reinterpret_cast<OptimizeFunc>(info->opt_huff_table_func)(info);
    if (r < 0) return r;
    if ((r = _outputJIFHeader(info)) < 0) return r;
    // Starts from zero as the first pass did, so markers fall where prediction was reset: for
    // width 27 and interval 54, before rows 2, 4 and so on, counted from 0.
    info->mcus_since_restart = 0;
    for (std::uint64_t row = 0; row < info->lines_written; ++row) {
        if (restart_due(info) && (r = write_restart(info)) < 0) return r;
        info->mcus_since_restart += info->width;
        LosslessRows stored{};
        for (int c = 0; c < components(info); ++c) stored.rows[c] = store_row(info->raw_data[c]);
        if ((r = info->huffman_encode_func(info, as_block(&stored), 0)) < 0) return r;
        advance_store(info);
    }
    return kOk;
}

}  // namespace qvjpeg
