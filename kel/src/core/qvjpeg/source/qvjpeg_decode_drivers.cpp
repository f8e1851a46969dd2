// Decode drivers of sequential frames: one MCU row per call, with restart handling and
// resynchronisation after damaged data. The MCU kinds (plain, gray extraction, YCbCr to RGB)
// share the row loop and differ in how an MCU's blocks become samples.
#include <algorithm>

#include "kel/src/core/qvjpeg/source/qvjpeg_color_mcu.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_progressive.h"

namespace qvjpeg {
namespace {

void build_windows(const qvjpeg_info* info, qvjpeg_window* w) {
    for (int c = 0; c < static_cast<int>(info->channels); ++c) {
        const qvjpeg_image_buffer& b = info->raw_data[c];
        const int f =
            std::max<int>(1, info->scale_denom > 1 ? info->h_magnify[c] : info->h_ratio[c]);
        w[c] = {static_cast<std::uint64_t>(info->mcu_width[c]),
                static_cast<std::uint64_t>(info->mcu_height[c]), b.stride / f, b.start};
    }
}

// n / r, by a shift for the reductions the decoder chooses (powers of two): a division at every
// MCU of every component costs more than the rest of finding its window.
std::uint64_t reduced(std::uint64_t n, std::uint64_t r) {
    return r != 0 && (r & (r - 1)) == 0 ? n >> __builtin_ctzll(r) : n / r;
}

// The windows of MCU j of the row.
void windows_at(const qvjpeg_info* info, const qvjpeg_window* base, std::uint64_t j,
                qvjpeg_window* w) {
    for (int c = 0; c < static_cast<int>(info->channels); ++c) {
        w[c] = base[c];
        if (w[c].ptr)
            w[c].ptr += reduced(j * info->mcu_width[c],
                                static_cast<std::uint64_t>(info->idct_reduction[c]));
    }
}

// The inverse DCT of the blocks of one component; the one-sample transform in line.
inline void transform_blocks(qvjpeg_info* info, qvjpeg_block* block, int count, int c) {
    const qvjpeg_block_func idct = info->idct_func[c];
    if (idct == _idct_1x1) {
        for (int b = 0; b < count; ++b) block[b].coef[0] >>= 3;
        return;
    }
    for (int b = 0; b < count; ++b) idct(info, block + b, c);
}

// The blocks of one MCU decoded one at a time through the context's block decoder.
template <class Transform>
int decode_block_by_block(qvjpeg_info* info, Transform transform) {
    qvjpeg_block* block = info->blocks;
    for (int c = 0; c < static_cast<int>(info->channels); ++c) {
        if (skips_component(info, c)) {
            block += info->blocks_in_mcu[c];
            continue;
        }
        for (int b = 0; b < info->blocks_in_mcu[c]; ++b, ++block) {
            const int status = info->huffman_decode_func(info, block, c);
            if (status <= 0) return status;
            if (transform(c)) info->idct_func[c](info, block, c);
        }
    }
    return kOk;
}

// Decodes the blocks of up to `count` MCUs, one with a block decoder other than the built-in
// one (`tables` null); `transform` says per component whether the inverse DCT runs. The MCUs
// decoded whole in *decoded; kOk, or the status of the block that failed.
template <class Transform>
int decode_mcus(qvjpeg_info* info, const McuTables* tables, int count, int* decoded,
                Transform transform) {
    if (!tables) {
        const int status = decode_block_by_block(info, transform);
        *decoded = status > 0 ? 1 : 0;
        return status;
    }
    const int status = _huffmanDecodeMCUs(info, *tables, count, decoded);
    if (tables->runs) {
        for (int i = 0; i < tables->parts; ++i) {
            const McuPart& p = tables->part[i];
            if (transform(p.component))
                transform_blocks(info, info->blocks + p.first * count, *decoded * p.count,
                                 p.component);
        }
        return status;
    }
    qvjpeg_block* mcu = info->blocks;
    for (int m = 0; m < *decoded; ++m, mcu += tables->stride) {
        for (int i = 0; i < tables->parts; ++i) {
            const McuPart& p = tables->part[i];
            if (transform(p.component)) transform_blocks(info, mcu + p.first, p.count, p.component);
        }
    }
    return status;
}

// Whether the MCU writer takes runs of MCUs (see _fromMCURun): one row of blocks per MCU of every
// component, all of them written.
bool writes_runs(const qvjpeg_info* info) {
    if (info->mcu_out_func != _fromMCU && info->mcu_out_func != _fromInterleavedMCU) return false;
    if (info->component_index >= 0) return false;
    for (int c = 0; c < static_cast<int>(info->channels); ++c) {
        if (info->mcu_height[c] != 8 || info->blocks_in_mcu[c] * 8 != info->mcu_width[c])
            return false;
    }
    return true;
}

// The tables of the MCU decoder, or null when the context's block decoder is another one.
const McuTables* mcu_tables(qvjpeg_info* info, McuTables* tables) {
    if (info->huffman_decode_func != _huffmanDecode1Block) return nullptr;
    find_mcu_tables(info, tables);
    tables->runs = writes_runs(info);
    return tables;
}

struct PlainMcu {
    static int decode(qvjpeg_info* info, const McuTables* tables, int count, int* decoded) {
        return decode_mcus(info, tables, count, decoded, [](int) { return true; });
    }
    // The first `decoded` of the `count` MCUs from MCU j of the row on, laid out as `tables` says.
    static void output(qvjpeg_info* info, const qvjpeg_window* base, std::uint64_t j,
                       const McuTables* tables, int count, int decoded) {
        qvjpeg_window w[4];
        if (tables && tables->runs) {
            if (decoded == 0) return;
            windows_at(info, base, j, w);
            qvjpeg_block* firsts[4] = {};
            for (int i = 0; i < tables->parts; ++i) {
                const McuPart& p = tables->part[i];
                w[p.component].width *= static_cast<std::uint64_t>(decoded);
                firsts[p.component] = info->blocks + p.first * count;
            }
            _fromMCURun(w, info, firsts);
            return;
        }
        const int stride = tables ? tables->stride : 0;
        for (int m = 0; m < decoded; ++m) {
            windows_at(info, base, j + static_cast<std::uint64_t>(m), w);
            info->mcu_out_func(w, info, info->blocks + m * stride);
        }
    }
    static void finish(qvjpeg_info* info, qvjpeg_window* base) { _magnifyComponents(info, base); }
};

struct GrayMcu {
    static int decode(qvjpeg_info* info, const McuTables* tables, int count, int* decoded) {
        return decode_mcus(info, tables, count, decoded, [](int c) { return c == 0; });
    }
    static void output(qvjpeg_info* info, const qvjpeg_window* base, std::uint64_t j,
                       const McuTables* tables, int count, int decoded) {
        PlainMcu::output(info, base, j, tables, count, decoded);
    }
    static void finish(qvjpeg_info*, qvjpeg_window*) {}
};

// YCbCr to RGB: decoded and enlarged as usual, then the buffered samples are converted.
struct RgbMcu {
    static int decode(qvjpeg_info* info, const McuTables* tables, int count, int* decoded) {
        return PlainMcu::decode(info, tables, count, decoded);
    }
    static void output(qvjpeg_info* info, const qvjpeg_window* base, std::uint64_t j,
                       const McuTables* tables, int count, int decoded) {
        PlainMcu::output(info, base, j, tables, count, decoded);
    }
    static void finish(qvjpeg_info* info, qvjpeg_window* base) {
        PlainMcu::finish(info, base);
        qvjpeg_image_buffer* b = info->raw_data;
        ycc_samples_to_rgb(b[0].start, b[1].start, b[2].start, b[0].stride * b[0].lines);
    }
};

// In a per-scan decoder the last MCU row may hold fewer block rows of its component.
void trim_last_row_of_scan(qvjpeg_info* info) {
    const int k = info->component_index;
    if (k < 0 || info->mcu_row_index + 1 != info->mcu_rows) return;
    int r = 1;
    for (int i = 0; i < static_cast<int>(info->channels); ++i)
        r = std::max<int>(r, info->sampling_factors[4 + i]);
    const int c = static_cast<int>((info->height + 7) / 8 % static_cast<unsigned>(r));
    if (info->sampling_factors[4 + k] != r || c == 0) return;
    info->blocks_in_mcu[k] = c * ((info->blocks_in_mcu[k] + r - 1) / r);
}

// Restart marker after an interval. False ends the row; `j` and `n` move past lost intervals.
bool restart(qvjpeg_info* info, std::uint64_t* j, std::int64_t* n, int* result) {
    info->mcus_since_restart = 0;
    info->huffman_reset_func(info);
    if (info->input_rst_func(info) >= 0) return true;
    const int old_rst = info->last_rst;
    const int skipped = info->skip_rst_func(info);
    *result = kDamaged;
    if (skipped == kIoFailed) return false;
    const std::int64_t lost = ((info->last_rst - old_rst - 1) & 7) * info->restart_interval;
    *j += static_cast<std::uint64_t>(lost);
    *n -= lost;
    if (*n >= 0) return true;
    info->mcus_to_skip = static_cast<std::uint64_t>(-*n);
    return false;
}

// The marker that ends the scan: the one the bit reader met, else the next one in the
// input; 0 when the data ends first.
int marker_after_scan(qvjpeg_info* info) {
    if (info->input_state == kMarkerInData) return info->found_marker;
    for (int b = input_byte(info); b >= 0; b = input_byte(info)) {
        if (b != 0xFF) continue;
        int m = 0;
        do {
            m = input_byte(info);
        } while (m == 0xFF);
        if (m != 0) return m < 0 ? 0 : m;
    }
    return 0;
}

constexpr int kStartOfScan = 0xDA;

// The MCUs of the next step: up to the end of the row and of the restart interval, as many as
// the block buffer holds; one at a time with a block decoder other than the built-in one.
int mcus_in_step(const qvjpeg_info* info, const McuTables* tables, std::int64_t n) {
    std::int64_t k = tables ? std::min<std::int64_t>(n, tables->batch) : 1;
    if (info->restart_interval > 0)
        k = std::min(k,
                     info->restart_interval - static_cast<std::int64_t>(info->mcus_since_restart));
    return static_cast<int>(std::max<std::int64_t>(k, 1));
}

template <class Mcu>
int sequential_row(qvjpeg_info* info) {
    qvjpeg_window base[4] = {};
    build_windows(info, base);
    const std::uint64_t per_row = info->mcus_per_row;
    std::uint64_t j = std::min(info->mcus_to_skip, per_row);
    std::int64_t n = static_cast<std::int64_t>(per_row - j);
    info->mcus_to_skip -= j;
    trim_last_row_of_scan(info);
    McuTables storage;
    const McuTables* tables = mcu_tables(info, &storage);
    int result = kOk;
    while (n > 0) {
        const int step = mcus_in_step(info, tables, n);
        int decoded = 0;
        const int status = Mcu::decode(info, tables, step, &decoded);
        Mcu::output(info, base, j, tables, step, decoded);
        // A damaged MCU is passed over; the next one is decoded from where its bits ended.
        const int taken = decoded + (status > 0 ? 0 : 1);
        if (status <= 0) result = kDamaged;
        j += static_cast<std::uint64_t>(taken);
        n -= taken;
        info->mcus_since_restart += static_cast<std::uint64_t>(taken);
        if (info->restart_interval > 0 &&
            info->mcus_since_restart == static_cast<std::uint64_t>(info->restart_interval)) {
            const bool more = restart(info, &j, &n, &result);
            tables = mcu_tables(info, &storage);  // the reset may have rebuilt them
            if (!more) break;
        }
    }
    Mcu::finish(info, base);
    ++info->mcu_row_index;
    // This scan held every component: a further one is no part of a sequential frame. Its
    // rows are decoded from the first, as the data stands, but not as a sound file.
    if (info->mcu_row_index == info->mcu_rows && marker_after_scan(info) == kStartOfScan)
        result = kDamaged;
    return result;
}

template <bool Gray>
int progressive_row(qvjpeg_info* info) {
    int result = kOk;
    if (info->block_cursor == -1) {
        result = _doProgressiveHuffmanDecode(info);
        if (result <= 0) {
            // Later calls then read blocks from the start of the buffer, never past its end.
            info->block_cursor = 0;
            return result;
        }
    }
    qvjpeg_window base[4] = {};
    build_windows(info, base);
    for (std::uint64_t j = 0; j < info->mcus_per_row; ++j) {
        qvjpeg_block* first = transform_progressive_mcu(info, Gray);
        qvjpeg_window w[4];
        windows_at(info, base, j, w);
        info->mcu_out_func(w, info, first);
    }
    if (!Gray) _magnifyComponents(info, base);
    ++info->mcu_row_index;
    return result;
}

}  // namespace

int _doDecompressJPEG(qvjpeg_info* info) { return sequential_row<PlainMcu>(info); }
int _doDecompressJPEG_ExtractGray(qvjpeg_info* info) { return sequential_row<GrayMcu>(info); }
int _doDecompressJPEG_TC(qvjpeg_info* info) { return sequential_row<RgbMcu>(info); }
int _doDecompressProgressiveJPEG(qvjpeg_info* info) { return progressive_row<false>(info); }
int _doDecompressProgressiveJPEG_ExtractGray(qvjpeg_info* info) {
    return progressive_row<true>(info);
}

}  // namespace qvjpeg
