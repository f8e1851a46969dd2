// Lossless line functions: component rows of 16-bit words in and out of the caller's
// interleaved lines, with the point transform applied on the way.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

constexpr int kMaxBuffers = 4;

// Interleaves the rows: word i of component k goes to out[i * N + k], so with N = 3 the third
// sample (i = 2) of component 1 lands at index 7. The line must hold width * N elements of T.
template <class T, int N>
int get_line(qvjpeg_info* info, std::uint8_t* line) {
    T* out = reinterpret_cast<T*>(line);
    const int pt = point_transform(info);
    for (int k = 0; k < N; ++k) {
        const std::uint16_t* row = row_at(info->raw_data[k], 0);
        // The shift is done in 32 bits and then cut to T, so bits pushed past the top are lost:
        // for 8-bit output and a transform of 1, 0x81 becomes 0x102 and is stored as 0x02.
        for (std::uint64_t i = 0; i < info->width; ++i)
            out[i * N + k] = static_cast<T>(static_cast<std::uint32_t>(row[i]) << pt);
    }
    return kOk;
}

// Works in place and reads no component row: the samples must already stand in the line as 16-bit
// words. It must run once per line, since a second call would shift them again.
int _getOneLineForLossless16b1c(qvjpeg_info* info, std::uint8_t* line) {
    const int pt = point_transform(info);
    if (pt == 0) return kOk;
    auto* words = reinterpret_cast<std::uint16_t*>(line);
    for (std::uint64_t i = 0; i < info->width; ++i)
        words[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(words[i]) << pt);
    return kOk;
}

// Used when a single component is selected. It reads only that component's row, the one
// initLosslessRawData allocates in this case, and writes plain 16-bit words without interleaving,
// so the line needs 2 * width bytes.
int _getOneLineForLosslessNonInterleaved(qvjpeg_info* info, std::uint8_t* line) {
    const std::uint16_t* row = row_at(info->raw_data[info->component_index], 0);
    auto* words = reinterpret_cast<std::uint16_t*>(line);
    const int pt = point_transform(info);
    for (std::uint64_t i = 0; i < info->width; ++i)
        words[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(row[i]) << pt);
    return kOk;
}

// Inverse of get_line: splits the interleaved line into the first row of each component. The right
// shift drops the low bits for good; with a transform of 1 a 7 is stored as 3 and comes back as 6.
template <class T, int N>
int put_line(qvjpeg_info* info, const std::uint8_t* line, std::uint64_t) {
    const T* in = reinterpret_cast<const T*>(line);
    const int pt = point_transform(info);
    for (int k = 0; k < N; ++k) {
        std::uint16_t* row = row_at(info->raw_data[k], 0);
        for (std::uint64_t i = 0; i < info->width; ++i)
            row[i] = static_cast<std::uint16_t>(in[i * N + k] >> pt);
    }
    return kOk;
}

int _putOneLineForLossless16b1c(qvjpeg_info* info, const std::uint8_t* line, std::uint64_t n) {
    // Without a point transform the driver reads the caller's line in place.
    return point_transform(info) == 0 ? kOk : put_line<std::uint16_t, 1>(info, line, n);
}

// The component selection is tested first because it overrides the channel layout. A null result,
// as for two channels, becomes kUnsupported in initLosslessRawData.
qvjpeg_get_line_func choose_getter(const qvjpeg_info* info) {
    if (info->component_index >= 0) return _getOneLineForLosslessNonInterleaved;
    const bool narrow = info->bits < 9;
    switch (info->channels) {
        case 1:
            return narrow ? get_line<std::uint8_t, 1> : _getOneLineForLossless16b1c;
        case 3:
            return narrow ? get_line<std::uint8_t, 3> : get_line<std::uint16_t, 3>;
        case 4:
            return narrow ? get_line<std::uint8_t, 4> : get_line<std::uint16_t, 4>;
        default:
            return nullptr;
    }
}

// Takes no notice of component_index. Two channels give null here too, which the caller reports as
// kBadComponents.
qvjpeg_put_line_func choose_putter(const qvjpeg_info* info) {
    const bool narrow = info->bits < 9;
    switch (info->channels) {
        case 1:
            return narrow ? put_line<std::uint8_t, 1> : _putOneLineForLossless16b1c;
        case 3:
            return narrow ? put_line<std::uint8_t, 3> : put_line<std::uint16_t, 3>;
        case 4:
            return narrow ? put_line<std::uint8_t, 4> : put_line<std::uint16_t, 4>;
        default:
            return nullptr;
    }
}

// Rows per component: current, previous and difference; an optimising encoder keeps the
// differences of the whole image in place of the last.
std::uint64_t rows_per_component(const qvjpeg_info* info, int encoder) {
    // For an optimising encoder and a height of 10 this gives 12 rows: current, previous and ten
    // rows of differences. The sum is made in 64 bits.
    return encoder && info->optimized ? std::uint64_t{info->height} + 2 : 3;
}

}  // namespace

// Checks the channel count and picks the line function before it allocates, so an unsupported
// layout costs no memory. The buffers hang from info->raw_data, also when a later allocation
// fails.
int initLosslessRawData(qvjpeg_info* info, int encoder) {
    info->lines_in_buffer = 0;
    const int n = static_cast<int>(info->channels);
    if (n < 1 || n > kMaxBuffers) return encoder ? kBadComponents : kUnsupported;
    if (encoder) {
        if (!(info->put_line_func = choose_putter(info))) return kBadComponents;
    } else if (!(info->get_line_func = choose_getter(info))) {
        return kUnsupported;
    }
    info->raw_data = static_cast<qvjpeg_image_buffer*>(
        qvjpeg_calloc(info, kMaxBuffers, sizeof(qvjpeg_image_buffer)));
    if (!info->raw_data) return kNoMemory;
    // Bytes in one row, as samples are held in 16-bit words at any precision: a width of 13 gives
    // 26.
    const std::uint64_t size = std::uint64_t{info->width} * 2;
    std::uint64_t block = 0;
    if (!checked_size(size, rows_per_component(info, encoder), &block)) return kNoMemory;
    for (int c = 0; c < n; ++c) {
        qvjpeg_image_buffer& b = info->raw_data[c];
        b.width = info->width;
        if (c == 0 || !encoder) b.stride = info->width;
        b.lines = 1;
        b.size = size;
        // A decoder of one component gives the others their dimensions but no memory, so only the
        // selected entry has a row to read.
        if (!encoder && info->component_index >= 0 && info->component_index != c) continue;
        b.start = b.cursor = static_cast<std::uint8_t*>(qvjpeg_calloc(info, 1, block));
        if (!b.start) return kNoMemory;
        // Row 0 is at start and cursor, and these point at the rows after it. With 26-byte rows
        // the offsets are 26, 52 and 52: the last two pointers begin at the same row.
        b.lossless_line[0] = b.start + size;
        b.lossless_line[1] = b.start + 2 * size;
        b.lossless_line[2] = b.lossless_line[1];
    }
    return kOk;
}

}  // namespace qvjpeg
