// Decoder interface: preparing the decoding modules, choosing the driver, delivering lines.
#include <algorithm>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

bool ycc_input(const qvjpeg_info* info) {
    return info->in_cspace == 2 || info->in_cspace == 3 || info->in_cspace == 9;
}

bool rgb_from_ycc(const qvjpeg_info* info) { return info->out_cspace == 1 && info->in_cspace == 2; }

// What the drivers cannot decode, refused before anything is allocated.
int check_decodable(const qvjpeg_info* info) {
    if (info->channels > 4) return kUnsupported;
    const bool dct =
        info->frame_marker == kBaselineMarker || info->frame_marker == kProgressiveMarker;
    if (!dct || info->bits_stored != 8) return kUnsupported;
    const bool gray = info->gray_extraction && ycc_input(info);
    // The colour-converting drivers produce full-size MCUs only; progressive frames are
    // decoded at full size unless only the gray component is taken.
    if (rgb_from_ycc(info) && info->scale_denom != 1) return kInvalid;
    if (info->frame_marker == kProgressiveMarker && !gray && info->scale_denom != 1)
        return kInvalid;
    if (info->frame_marker == kProgressiveMarker && rgb_from_ycc(info)) return kInvalid;
    return kOk;
}

std::uint64_t largest_factor(const std::uint8_t* factors, std::uint64_t n) {
    std::uint64_t largest = 1;
    for (std::uint64_t c = 0; c < n && c < 4; ++c)
        largest = std::max<std::uint64_t>(largest, factors[c]);
    return largest;
}

// Each MCU of a frame costs at least one bit of coded data (the DC code of its first block,
// one sample's difference code in a lossless frame), so a frame that declares more MCUs than
// the bytes after its header can code is refused before any buffer is sized from it.
int check_backed_by_data(const qvjpeg_info* info) {
    if (info->input_left == UINT64_MAX) return kOk;
    std::uint64_t across = info->width, down = info->height;
    if (info->frame_marker != kLosslessMarker) {
        const std::uint64_t h = 8 * largest_factor(info->sampling_factors, info->channels);
        const std::uint64_t v = 8 * largest_factor(info->sampling_factors + 4, info->channels);
        across = (across + h - 1) / h;
        down = (down + v - 1) / v;
    }
    return across * down / 8 > info->input_left ? kCorrupt : kOk;
}

int set_up_modules(qvjpeg_info* info) {
    int r = _initDecodeHuffman(info, 8);
    if (r <= 0) return r;
    if ((r = _initIdct(info)) <= 0) return r;
    if ((r = _initQuantization(info, 0, 0)) <= 0) return r;
    if ((r = _initMCUHandler(info, 0)) <= 0) return r;
    // The decoder of one scan of a non-interleaved stream takes a whole block row per MCU.
    if (info->component_index >= 0 && info->channels > 1) info->mcus_per_row = 1;
    const int raw = _initRawDataHandler(info, 0);
    if (raw <= 0) return raw;
    _initScale(info, 0);
    return raw;
}

qvjpeg_context_func choose_driver(const qvjpeg_info* info) {
    const bool progressive = info->frame_marker == kProgressiveMarker;
    if (info->gray_extraction && ycc_input(info))
        return progressive ? _doDecompressProgressiveJPEG_ExtractGray
                           : _doDecompressJPEG_ExtractGray;
    if (progressive) return _doDecompressProgressiveJPEG;
    if (rgb_from_ycc(info)) return _doDecompressJPEG_TC;
    return _doDecompressJPEG;
}

// Rounds the bit reader down to a byte boundary and restarts the DC predictions.
void reset_bits(qvjpeg_info* info) {
    info->bits_in_buffer &= ~7;
    for (int c = 0; c < 3; ++c) info->pre_dc_value[c] = 0;
    info->bitreset_counter = info->bitreset;
}

int decode_next_row(qvjpeg_info* info) {
    if (info->mcu_row_index >= info->mcu_rows) return kPastEnd;
    if (info->bitreset_counter == 0) reset_bits(info);
    _clearImageBuffers(info);
    info->lines_in_buffer = static_cast<std::uint16_t>(info->raw_data[0].lines / info->scale_denom);
    return info->decode_func(info);
}

// Frames a lossless decoder cannot run, refused before anything is allocated.
int check_lossless(const qvjpeg_info* info) {
    if (info->channels > 4 || info->channels == 2) return kUnsupported;
    if (info->scale_denom != 1 || rgb_from_ycc(info)) return kInvalid;
    // The first sample of a row is predicted by 2^(P - Pt - 1).
    if (point_transform(info) >= static_cast<int>(info->bits_stored)) return kMalformed;
    return kOk;
}

int start_lossless(qvjpeg_info* info) {
    int r = check_lossless(info);
    if (r != kOk) return r;
    info->decoder_info = qvjpeg_calloc(info, 1, sizeof(LosslessDecoder));
    if (!info->decoder_info) return kNoMemory;
    if ((r = _initDecodeHuffman(info, 8)) <= 0) return r;
    for (int c = 0; c < 4; ++c) info->idct_reduction[c] = 1;
    if ((r = _initReconstructPred(info)) <= 0) return r;
    if ((r = _initMCUHandler(info, 0)) <= 0) return r;
    const int raw = _initRawDataHandler(info, 0);
    if (raw <= 0) return raw;
    info->decode_func = chooseLosslessDecodeDriver(info);
    info->mcu_row_index = 0;
    info->state = 2;
    return raw;
}

}  // namespace
}  // namespace qvjpeg

using namespace qvjpeg;

int qvjpegdec_start(qvjpeg_info* info) {
    if (!info) return kInvalid;
    // A context whose header could not be read has no output colour space: nothing to start.
    if (info->state != 1 || info->out_cspace == 0) return kWrongState;
    if (info->bitreset == 0) info->bitreset = info->height;
    info->bitreset_counter = info->bitreset;
    const int backed = check_backed_by_data(info);
    if (backed != kOk) return backed;
    if (info->non_interleaved) return start_non_interleaved(info);
    if (info->frame_marker == kLosslessMarker) return start_lossless(info);
    const int decodable = check_decodable(info);
    if (decodable != kOk) return decodable;
    const int result = set_up_modules(info);
    if (result <= 0) return result;
    info->decode_func = choose_driver(info);
    info->mcu_row_index = 0;
    info->state = 2;
    return result;
}

int qvjpegdec_process(qvjpeg_info* info, std::uint8_t* line) {
    if (!info || !line) return kInvalid;
    if (info->state != 2) return kWrongState;
    if (info->non_interleaved) return process_non_interleaved(info, line);
    if (info->frame_marker == kLosslessMarker) {
        info->line_out = line;
        const int decoded = info->decode_func(info);
        if (decoded <= 0) return decoded;
        if (info->huffpred != 1) info->get_line_func(info, line);
        return decoded;
    }
    int result = kOk;
    if (info->lines_in_buffer == 0) {
        result = decode_next_row(info);
        if (result <= 0) return result;
    }
    if (info->huffpred != 1) info->get_line_func(info, line);
    --info->lines_in_buffer;
    --info->bitreset_counter;
    return result;
}
