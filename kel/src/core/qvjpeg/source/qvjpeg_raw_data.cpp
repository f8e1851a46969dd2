// Raw-data handler: per-component sample buffers one MCU row high, and the line functions that
// move one caller line in or out of them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_encode_kernels.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

// The buffer array has this many entries whatever the channel count, so the rewinding and
// releasing loops can run over all of them.
constexpr int kMaxBuffers = 4;

int component_count(const qvjpeg_info* info) { return static_cast<int>(info->channels); }

// A negative component_index selects all components; otherwise only the named one gets sample
// memory.
bool decodes_component(const qvjpeg_info* info, int c) {
    return info->component_index < 0 || info->component_index == c;
}

// Repeats the last of `width` samples up to the padded width.
void pad_line(std::uint8_t* line, std::uint64_t width, std::uint64_t padded) {
    // Needs a width of at least 1 and a padded width no smaller than it. With width 13 and padded
    // 16, sample 12 is copied to positions 13 to 15, so the blocks at the right edge hold no stale
    // samples.
    std::memset(line + width, line[width - 1], padded - width);
}

// Copies the line, pads it and moves the cursor down by one stride. The cursor is not checked
// against the end of the buffer, so it must be rewound with _refreshImageBuffers after as many
// lines as the buffer holds.
int _putOneLineFor1Chan(qvjpeg_info* info, const std::uint8_t* line, std::uint64_t) {
    qvjpeg_image_buffer& b = info->raw_data[0];
    std::memcpy(b.cursor, line, info->width);
    pad_line(b.cursor, info->width, b.width);
    b.cursor += b.stride;
    return kOk;
}

// Splits the pixels of a line into the three component lines in one pass.
void split_pixels(const std::uint8_t* line, std::uint64_t width, std::uint8_t* c0, std::uint8_t* c1,
                  std::uint8_t* c2) {
    if (encoder_uses_avx2()) {
        split_pixels_avx2(line, width, c0, c1, c2);
    } else {
        split_pixels_portable(line, width, c0, c1, c2);
    }
}

int _putOneLineFor3Chan(qvjpeg_info* info, const std::uint8_t* line, std::uint64_t) {
    qvjpeg_image_buffer* b = info->raw_data;
    // The split writes only the true width; the padding has to follow it, since it repeats the
    // last sample written in each component.
    split_pixels(line, info->width, b[0].cursor, b[1].cursor, b[2].cursor);
    for (int c = 0; c < 3; ++c) {
        pad_line(b[c].cursor, info->width, b[c].width);
        b[c].cursor += b[c].stride;
    }
    return kOk;
}

// Only the buffer of the chosen component has memory here, so the other cursors are left alone.
int _getOneLineForNonInterleaved(qvjpeg_info* info, std::uint8_t* line) {
    qvjpeg_image_buffer& b = info->raw_data[info->component_index];
    std::memcpy(line, b.cursor, info->width);
    b.cursor += b.stride;
    return kOk;
}

int _getOneLineForGrayScale(qvjpeg_info* info, std::uint8_t* line) {
    qvjpeg_image_buffer& b = info->raw_data[0];
    std::memcpy(line, b.cursor, info->width);
    b.cursor += b.stride;
    return kOk;
}

int _getOneLineForYCCFullColor_ExtractGray(qvjpeg_info* info, std::uint8_t* line) {
    // Component 0 is the grey line. The other two cursors still move, so that all three stay on
    // the same line of the MCU row.
    _getOneLineForGrayScale(info, line);
    info->raw_data[1].cursor += info->raw_data[1].stride;
    info->raw_data[2].cursor += info->raw_data[2].stride;
    return kOk;
}

// Interleaves `n` components; each cursor moves by its stride.
void interleave_line(qvjpeg_info* info, std::uint8_t* line, int n) {
    for (int c = 0; c < n; ++c) {
        qvjpeg_image_buffer& b = info->raw_data[c];
        const std::uint8_t* src = b.cursor;
        // Sample x of component c goes to byte x * n + c: with four components, sample 2 of
        // component 1 lands at byte 9.
        for (std::uint64_t x = 0; x < info->width; ++x) line[x * n + c] = src[x];
        b.cursor += b.stride;
    }
}

// Interleaves three component lines into pixels in one pass.
QVJPEG_VECTOR_CLONES void join_pixels(const std::uint8_t* c0, const std::uint8_t* c1,
                                      const std::uint8_t* c2, std::uint64_t width,
                                      std::uint8_t* line) {
    for (std::uint64_t x = 0; x < width; ++x) {
        line[3 * x] = c0[x];
        line[3 * x + 1] = c1[x];
        line[3 * x + 2] = c2[x];
    }
}

int _getOneLineForYCCFullColor(qvjpeg_info* info, std::uint8_t* line) {
    qvjpeg_image_buffer* b = info->raw_data;
    // Reads a full width of samples from each component, so any subsampled component must already
    // have been enlarged in its buffer.
    join_pixels(b[0].cursor, b[1].cursor, b[2].cursor, info->width, line);
    for (int c = 0; c < 3; ++c) b[c].cursor += b[c].stride;
    return kOk;
}

int _getOneLineForYCCFullColor_Scale(qvjpeg_info* info, std::uint8_t* line) {
    // In a scaled decode a component's lines lie closer together when h_magnify is above 1: a
    // stride of 64 with h_magnify 2 moves the cursor by 32. The lower bound of 1 keeps a zero
    // entry from dividing by zero.
    qvjpeg_image_buffer* b = info->raw_data;
    join_pixels(b[0].cursor, b[1].cursor, b[2].cursor, info->width, line);
    for (int c = 0; c < 3; ++c)
        b[c].cursor += b[c].stride / std::max<std::uint8_t>(info->h_magnify[c], 1);
    return kOk;
}

int _getOneLineFor4Chan(qvjpeg_info* info, std::uint8_t* line) {
    interleave_line(info, line, 4);
    return kOk;
}

int install_put_line(qvjpeg_info* info) {
    // Only one or three channels can be encoded.
    if (info->channels == 1) {
        info->put_line_func = _putOneLineFor1Chan;
    } else if (info->channels == 3) {
        info->put_line_func = _putOneLineFor3Chan;
    } else {
        return kBadComponents;
    }
    return kOk;
}

int install_get_line(qvjpeg_info* info) {
    const std::uint32_t space = info->in_cspace;
    // The order of the tests matters. A single selected component comes first, because the other
    // buffers have no memory; grey output comes before the channel counts, because it applies to
    // images with three channels too.
    if (info->component_index >= 0) {
        info->get_line_func = _getOneLineForNonInterleaved;
    } else if (space == 4 || space == 5 || space == 6) {
        info->get_line_func = _getOneLineForGrayScale;
    } else if (info->gray_extraction) {
        info->get_line_func = _getOneLineForYCCFullColor_ExtractGray;
    } else if (info->channels == 3) {
        info->get_line_func =
            info->scale_denom >= 2 ? _getOneLineForYCCFullColor_Scale : _getOneLineForYCCFullColor;
    } else if (info->channels == 4) {
        info->get_line_func = _getOneLineFor4Chan;
    } else {
        return kUnsupported;
    }
    return kOk;
}

std::uint16_t scaled_size(std::uint16_t size, std::uint32_t denom) {
    // Rounds to the nearest size with halves up, and to no less than 1: 20 / 8 gives 3, 17 / 8
    // gives 2, and 3 / 8 would give 0 but becomes 1.
    const double scaled = std::trunc(static_cast<double>(size) / denom + 0.5);
    return static_cast<std::uint16_t>(std::max(1.0, scaled));
}

int allocate_buffers(qvjpeg_info* info, std::uint64_t padded, std::uint64_t lines) {
    // On a failure the buffers obtained so far stay in info->raw_data, where _termRawDataHandler
    // releases them.
    info->raw_data = static_cast<qvjpeg_image_buffer*>(
        qvjpeg_calloc(info, kMaxBuffers, sizeof(qvjpeg_image_buffer)));
    if (!info->raw_data) return kNoMemory;
    std::uint64_t size = 0;
    if (!checked_size(padded, lines, &size)) return kNoMemory;
    for (int c = 0; c < component_count(info); ++c) {
        qvjpeg_image_buffer& b = info->raw_data[c];
        b.width = b.stride = padded;
        b.lines = lines;
        b.size = size;
        b.mcu_width = static_cast<std::uint16_t>(info->mcu_width[c]);
        // A component that is not decoded keeps its dimensions but gets no memory; later loops
        // recognise it by its null start.
        if (!decodes_component(info, c)) continue;
        // start remains the address to release and to rewind to, while cursor moves with the
        // lines.
        b.start = b.cursor = static_cast<std::uint8_t*>(qvjpeg_calloc(info, 1, size));
        if (!b.start) return kNoMemory;
    }
    return kOk;
}

// The bytes of a component's buffer that decoding one MCU row writes or reads: all of it at
// full size; in a scaled decode the lines its MCUs write and its chroma reduction reads, at the
// stride of its window, and the lines the line functions deliver, at most a buffer line apart.
std::uint64_t bytes_of_a_row(const qvjpeg_info* info, int c) {
    const qvjpeg_image_buffer& b = info->raw_data[c];
    const std::uint32_t d = info->scale_denom;
    if (d <= 1) return b.size;
    // With 16 lines, a denominator of 2, a stride of 64, an MCU height of 16 reduced by 2 and
    // h_magnify 2, 8 lines are delivered and 8 written. The window needs 8 * 32 = 256 bytes but
    // the delivery 8 * 64 = 512, so the result is 512 of the 1024 in the buffer.
    const std::uint64_t delivered = b.lines / d;
    const std::uint64_t written =
        static_cast<std::uint64_t>(info->mcu_height[c]) / std::max(1, info->idct_reduction[c]);
    const std::uint64_t reduced = delivered * std::max<std::uint8_t>(info->v_reduce[c], 1);
    const std::uint64_t window_stride = b.stride / std::max<std::uint8_t>(info->h_magnify[c], 1);
    const std::uint64_t bytes =
        std::max(std::max(written, reduced) * window_stride, delivered * b.stride);
    return std::min(b.size, bytes);
}

}  // namespace

int _initRawDataHandler(qvjpeg_info* info, int encoder) {
    if (info->frame_marker == kLosslessMarker) return initLosslessRawData(info, encoder);
    info->lines_in_buffer = 0;
    const int n = component_count(info);
    if (n < 1 || n > kMaxBuffers) return encoder ? kBadComponents : kUnsupported;
    // The line function is chosen before any allocation, so an unsupported layout fails without
    // leaving buffers behind.
    const int selected = encoder ? install_put_line(info) : install_get_line(info);
    if (selected != kOk) return selected;
    std::uint64_t mcu_width = 8, lines = 8;
    if (!encoder && info->component_index >= 0) {
        // A component decoded alone is padded to the MCU width that follows from the largest
        // horizontal ratio.
        mcu_width = 8 * static_cast<std::uint64_t>(qvjpeg_max_ratio(info, info->h_ratio));
    } else {
        for (int c = 0; c < n; ++c)
            mcu_width = std::max<std::uint64_t>(mcu_width, info->mcu_width[c]);
    }
    for (int c = 0; c < n; ++c) lines = std::max<std::uint64_t>(lines, info->mcu_height[c]);
    // Rounds the width up to whole MCUs: a width of 100 with MCUs of 16 gives 112.
    const std::uint64_t padded = (info->width + mcu_width - 1) / mcu_width * mcu_width;
    const int allocated = allocate_buffers(info, padded, lines);
    if (allocated != kOk) return allocated;
    // The image size is reduced only now, since the buffers above are sized from the full width.
    // From here on the line functions copy the reduced width.
    if (!encoder && info->scale_denom > 1) {
        info->width = scaled_size(info->width, info->scale_denom);
        info->height = scaled_size(info->height, info->scale_denom);
    }
    return kOk;
}

void _termRawDataHandler(qvjpeg_info* info) {
    if (!info->raw_data) return;
    // The sample memory goes before the array that holds its addresses.
    for (int c = 0; c < kMaxBuffers; ++c) qvjpeg_free(info, info->raw_data[c].start);
    qvjpeg_free(info, info->raw_data);
    info->raw_data = nullptr;
}

std::uint64_t _putLinePadding(qvjpeg_info* info) {
    const std::uint64_t lines = info->raw_data[0].lines;
    // A height of 20 with 16 lines in the buffer leaves 4 lines in the last MCU row, so 12 copies
    // are made; a height that fills whole rows needs none.
    const std::uint64_t rest = info->height % lines;
    if (rest == 0) return 0;
    const std::uint64_t copies = lines - rest;
    for (int c = 0; c < component_count(info); ++c) {
        const qvjpeg_image_buffer& b = info->raw_data[c];
        if (!b.start) continue;
        // The cursor stands just below the last line put in, so this must run after that line and
        // before the cursors are rewound. The copies include the padding on the right and leave
        // the cursor where it is.
        const std::uint8_t* last = b.cursor - b.stride;
        for (std::uint64_t i = 0; i < copies; ++i)
            std::memcpy(b.cursor + i * b.stride, last, b.width);
    }
    return copies;
}

void _refreshImageBuffers(qvjpeg_info* info) {
    for (int c = 0; c < kMaxBuffers; ++c) info->raw_data[c].cursor = info->raw_data[c].start;
}

void _clearImageBuffers(qvjpeg_info* info) {
    _refreshImageBuffers(info);
    for (int c = 0; c < kMaxBuffers; ++c) {
        // 128 is the middle of the 8-bit sample range, so places that decoding does not reach come
        // out as mid-grey. Only the part of the buffer a row uses is filled.
        if (info->raw_data[c].start)
            std::memset(info->raw_data[c].start, 128, bytes_of_a_row(info, c));
    }
}

}  // namespace qvjpeg
