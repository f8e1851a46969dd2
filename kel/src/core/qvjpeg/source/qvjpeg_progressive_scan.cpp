// The scan loop of progressive frames: every scan of the frame decoded into the whole-image
// block buffer, single-component scans in the component's own raster order.
#include <algorithm>

#include "kel/src/core/qvjpeg/source/qvjpeg_progressive.h"

namespace qvjpeg {
namespace {

constexpr int kMaxScans = 1000;
constexpr int kEOI = 0xD9;
constexpr int kRowLeft = 2;  // a restart marker could not be read: skip to the next row

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// After each unit of a scan: at the end of a restart interval, reset and read the marker.
int restart_unit(qvjpeg_info* info) {
    if (info->restart_interval <= 0) return kOk;
    ++info->mcus_since_restart;
    if (static_cast<std::int32_t>(info->mcus_since_restart) !=
        static_cast<std::int32_t>(info->restart_interval))
        return kOk;
    info->huffman_reset_func(info);
    if (_inJIFMultiscanRST(info) <= 0) return kRowLeft;
    info->mcus_since_restart = 0;
    return kOk;
}

// A block decoder's status: 1 go on, 0 end of scan, else the value to stop with.
int block_outcome(int status) {
    if (status > 0) return kOk;
    return status == kMarkerInData ? 0 : status;
}

// Block `index` of the store through the current scan's block decoder.
int decode_store_block(qvjpeg_info* info, std::uint64_t index, int c) {
    const int status = info->narrow_coefficients
                           ? decode_narrow_block(info, index, c)
                           : info->huffman_decode_func(info, info->blocks + index, c);
    return block_outcome(status);
}

int single_component_scan(qvjpeg_info* info, int c) {
    int h_max = 1, v_max = 1, offset = 0;
    for (int i = 0; i < static_cast<int>(info->channels); ++i) {
        h_max = std::max(h_max, info->h_samp[i]);
        v_max = std::max(v_max, info->v_samp[i]);
        if (i < c) offset += info->blocks_in_mcu[i];
    }
    const std::uint64_t h = info->h_samp[c], v = info->v_samp[c];
    const std::uint64_t x = (info->frame_header[6] << 8) | info->frame_header[7];
    const std::uint64_t y = (info->frame_header[4] << 8) | info->frame_header[5];
    const std::uint64_t across = ceil_div(ceil_div(x * h, h_max), 8);
    const std::uint64_t down = ceil_div(ceil_div(y * v, v_max), 8);
    const std::uint64_t bpm = info->blocks_per_mcu;
    for (std::uint64_t by = 0; by < down; ++by) {
        // Block bx of the row: block bx % h of the row's MCU bx / h.
        std::uint64_t mcu = (by / v) * info->mcus_per_row * bpm + offset + (by % v) * h;
        std::uint64_t column = 0;
        for (std::uint64_t bx = 0; bx < across; ++bx) {
            const std::uint64_t index = mcu + column;
            if (index >= info->block_capacity) return kCorrupt;
            const int outcome = decode_store_block(info, index, c);
            if (outcome != kOk) return outcome;
            if (restart_unit(info) == kRowLeft) break;
            if (++column == h) {
                column = 0;
                mcu += bpm;
            }
        }
    }
    return kOk;
}

int interleaved_scan(qvjpeg_info* info) {
    const int n = static_cast<int>(info->channels);
    for (std::uint64_t m = 0; m < info->mcu_rows; ++m) {
        for (std::uint64_t j = 0; j < info->mcus_per_row; ++j) {
            for (int c = 0; c < n; ++c) {
                for (int b = 0; b < info->blocks_in_mcu[c]; ++b, ++info->block_cursor) {
                    if (!info->component_in_scan[c]) continue;
                    const int outcome =
                        decode_store_block(info, static_cast<std::uint64_t>(info->block_cursor), c);
                    if (outcome != kOk) return outcome;
                }
            }
            if (restart_unit(info) == kRowLeft) {
                info->block_cursor += info->blocks_per_mcu * (info->mcus_per_row - j - 1);
                break;
            }
        }
    }
    return kOk;
}

// A block decoder the caller set in place of the scan's own, which works on 32-bit blocks.
bool foreign_block_decoder(const qvjpeg_info* info) {
    const qvjpeg_block_status_func f = info->huffman_decode_func;
    return f != _huffmanDecodeDCProgressiveFirst && f != _huffmanDecodeDCProgressiveAddBit &&
           f != _huffmanDecodeACProgressiveFirst && f != _huffmanDecodeACProgressiveAddBit;
}

int decode_scan(qvjpeg_info* info) {
    info->block_cursor = 0;
    if (info->narrow_coefficients && foreign_block_decoder(info) && !widen_coefficient_store(info))
        return kNoMemory;
    if (scan_ns(info) == 1) {
        for (int c = 0; c < static_cast<int>(info->channels); ++c) {
            if (info->component_in_scan[c]) return single_component_scan(info, c);
        }
        return kMalformed;
    }
    return interleaved_scan(info);
}

}  // namespace

namespace {

// The data ran out (or the scan limit was reached): the image as decoded so far.
int stop_early(qvjpeg_info* info) {
    info->huffman_reset_func(info);
    info->block_cursor = 0;
    return kDamaged;
}

}  // namespace

int _doProgressiveHuffmanDecode(qvjpeg_info* info) {
    for (int scans = 1;; ++scans) {
        const int r = decode_scan(info);
        if (r == -1) return stop_early(info);
        if (r < 0) return r;
        const int next = _nextScanHead(info);
        if (next < kOk) {
            info->block_cursor = 0;
            return info->last_marker == kEOI ? kOk : next;
        }
        if (scans >= kMaxScans) return stop_early(info);
        const int reset = info->huffman_reset_func(info);
        if (reset <= 0) return reset;
        info->mcus_since_restart = 0;
    }
}

}  // namespace qvjpeg
