// The decoder of all blocks of an MCU in one call against the built-in block decoder called
// through the context's slot once per block: the same samples, the same status of every line and
// the same reader state after it, on sound, restarted and damaged streams at every scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_tool_streams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The built-in block decoder and reset, behind wrappers in the slots: with another function in
// the decoder slot the line decoder hands it the blocks one at a time. The built-in reset puts
// its decoder back, so the wrapped one installs the wrapper again.
qvjpeg_block_status_func g_block_decoder = nullptr;
qvjpeg_context_func g_reset = nullptr;

int block_by_block(qvjpeg_info* info, qvjpeg_block* block, int component) {
    return g_block_decoder(info, block, component);
}

int reset_block_by_block(qvjpeg_info* info) {
    const int r = g_reset(info);
    qvjpeg_set_huffman_decode_func(info, block_by_block);
    return r;
}

// What one line leaves: its status, its samples and where the entropy decoder stands.
struct Line {
    int status = 0;
    Bytes samples;
    std::uint64_t bit_buffer = 0, input_position = 0;
    std::int32_t bits = 0, pad_bits = 0, input_state = 0, block_status = 0;
    std::int32_t dc[4] = {};
};

bool same(const Line& a, const Line& b) {
    return a.status == b.status && a.samples == b.samples && a.bit_buffer == b.bit_buffer &&
           a.input_position == b.input_position && a.bits == b.bits && a.pad_bits == b.pad_bits &&
           a.input_state == b.input_state && a.block_status == b.block_status &&
           std::equal(a.dc, a.dc + 4, b.dc);
}

struct Decode {
    int start = 0;
    std::vector<Line> lines;
};

bool same_statuses_and_samples(const Decode& a, const Decode& b) {
    if (a.lines.size() != b.lines.size()) return false;
    for (std::size_t y = 0; y < a.lines.size(); ++y) {
        if (a.lines[y].status != b.lines[y].status || a.lines[y].samples != b.lines[y].samples)
            return false;
    }
    return true;
}

Decode decode_lines(const Bytes& stream, std::uint32_t scale, bool gray, bool block_wise) {
    Decode d;
    qvjpeg_info* info = qvjpeg_testing::memory_decoder(stream);
    if (!info) return d;
    if (qvjpegdec_init(info, 99999, stream.size(), nullptr) > 0) {
        qvjpegdec_set_scale_denom(info, scale);
        if (gray) qvjpegdec_set_gray_extraction(info, 1);
        d.start = qvjpegdec_start(info);
    }
    if (d.start > 0 && block_wise) {
        g_block_decoder = info->huffman_decode_func;
        g_reset = info->huffman_reset_func;
        qvjpeg_set_huffman_decode_func(info, block_by_block);
        qvjpeg_set_huffman_reset_func(info, reset_block_by_block);
    }
    const std::uint64_t height = d.start > 0 ? qvjpegdec_get_height(info) : 0;
    const std::uint64_t row = d.start > 0 ? qvjpegdec_get_line_bytes(info) : 0;
    for (std::uint64_t y = 0; y < height; ++y) {
        Line line;
        line.samples.resize(row);
        line.status = qvjpegdec_process(info, line.samples.data());
        line.bit_buffer = info->bit_buffer;
        line.input_position = info->input_position;
        line.bits = info->bits_in_buffer;
        line.pad_bits = info->pad_bits;
        line.input_state = info->input_state;
        line.block_status = info->block_status;
        std::copy(info->pre_dc_value, info->pre_dc_value + 4, line.dc);
        d.lines.push_back(std::move(line));
        if (d.lines.back().status <= 0) break;
    }
    qvjpegdec_end(info);
    return d;
}

// The first entropy-coded byte: past the start-of-scan segment.
std::size_t scan_data(const Bytes& s) {
    for (std::size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0xFF && s[i + 1] == 0xDA) return i + 2 + (s[i + 2] << 8 | s[i + 3]);
    }
    return s.size();
}

enum class Damage { kNone, kGarbage, kFlippedBits, kCut };

Bytes damaged(Bytes s, Damage damage) {
    const std::size_t data = scan_data(s);
    const std::size_t length = s.size() - data;
    switch (damage) {
        case Damage::kNone:
            break;
        case Damage::kGarbage:  // invalid codes and bytes of 0xFF that begin no marker
            for (std::size_t i = data + length / 3; i < data + length / 3 + 24; ++i)
                s[i] = i % 3 == 0 ? 0xFF : 0xA5;
            break;
        case Damage::kFlippedBits:
            for (std::size_t i = data + length / 5; i < s.size() - 2; i += length / 7)
                s[i] = s[i] == 0xFF ? 0xFF : static_cast<std::uint8_t>(s[i] ^ 0x24);
            break;
        case Damage::kCut:
            s.resize(data + length * 2 / 3);
            break;
    }
    return s;
}

TEST(QvjpegMcuDecode, MatchesTheBlockDecoderLineByLine) {
    struct Stream {
        const char* name;
        std::uint32_t channels;
        const char* cjpeg;
    } const streams[] = {{"gray", 1, "-grayscale"}, {"gray restart", 1, "-grayscale -restart 1"},
                         {"444", 3, "-sample 1x1"}, {"422 restart", 3, "-sample 2x1 -restart 1"},
                         {"420", 3, "-sample 2x2"}, {"420 restart", 3, "-sample 2x2 -restart 1"},
                         {"411", 3, "-sample 4x1"}};
    const Damage damages[] = {Damage::kNone, Damage::kGarbage, Damage::kFlippedBits, Damage::kCut};
    for (const Stream& s : streams) {
        const Bytes clean = qvjpeg_testing::cjpeg_stream(
            qvjpeg_testing::photo_samples(203, 91, s.channels), s.cjpeg);
        ASSERT_FALSE(clean.empty()) << s.name;
        for (const std::uint32_t scale : {1u, 2u, 4u, 8u}) {
            for (const bool gray : {false, true}) {
                if (gray && s.channels == 1) continue;
                const Decode sound = decode_lines(clean, scale, gray, false);
                for (const Damage damage : damages) {
                    const std::string what = std::string(s.name) + " damage " +
                                             std::to_string(static_cast<int>(damage)) +
                                             " 1:" + std::to_string(scale) + (gray ? " gray" : "");
                    const Bytes stream = damaged(clean, damage);
                    const Decode mcu = decode_lines(stream, scale, gray, false);
                    const Decode blocks = decode_lines(stream, scale, gray, true);
                    ASSERT_GT(mcu.start, 0) << what;
                    if (damage != Damage::kNone) {
                        EXPECT_FALSE(same_statuses_and_samples(mcu, sound)) << what;
                    }
                    ASSERT_EQ(mcu.start, blocks.start) << what;
                    ASSERT_EQ(mcu.lines.size(), blocks.lines.size()) << what;
                    for (std::size_t y = 0; y < mcu.lines.size(); ++y)
                        ASSERT_TRUE(same(mcu.lines[y], blocks.lines[y])) << what << " line " << y;
                }
            }
        }
    }
}

}  // namespace
