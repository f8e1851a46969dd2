// The vector builds against the scalar ones, bit for bit: the inverse DCT on blocks up to and
// past the range the vector lanes take, the sample conversion on every value it can meet, the
// chroma doubling and line averaging, in place, on every width up to past two vectors, and the
// eight-byte refill of the bit reader against the byte-wise one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kel/src/core/qvjpeg/source/qvjpeg_bit_reader.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_idct_vector.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_samples_vector.h"

namespace {

constexpr std::int32_t kLimit = 1 << 25;

// True when the vector transform took the block; then it must equal the scalar one.
bool same_as_scalar(const std::int32_t* coef) {
    std::int32_t lanes[64], scalar[64];
    std::memcpy(lanes, coef, sizeof(lanes));
    std::memcpy(scalar, coef, sizeof(scalar));
    qvjpeg::idct_fast_scalar(scalar, nullptr);
    if (!qvjpeg::idct_fast_lanes(lanes)) {
        EXPECT_EQ(0, std::memcmp(lanes, coef, sizeof(lanes))) << "refused block changed";
        return false;
    }
    EXPECT_EQ(0, std::memcmp(lanes, scalar, sizeof(lanes)));
    return true;
}

TEST(IdctLanes, RandomBlocksOfEveryMagnitude) {
    std::mt19937 random(7);
    const std::int32_t magnitudes[] = {1, 255, 4096, 1 << 20, kLimit / 8, kLimit - 1, kLimit};
    for (std::int32_t m : magnitudes) {
        std::uniform_int_distribution<std::int32_t> value(-m, m - 1);
        for (int n = 0; n < 2000; ++n) {
            std::int32_t coef[64];
            for (auto& c : coef) c = n % 3 == 0 && random() % 4 != 0 ? 0 : value(random);
            // Blocks of decoded images stay far below the limit: the lanes must take them.
            const bool taken = same_as_scalar(coef);
            if (m <= (1 << 17)) {
                EXPECT_TRUE(taken) << "inputs within +-" << m;
            }
        }
    }
}

TEST(IdctLanes, ExtremeBlocksAreExactOrRefused) {
    const std::int32_t extremes[] = {kLimit - 1, -kLimit, kLimit, INT32_MAX, INT32_MIN};
    for (std::int32_t e : extremes) {
        std::int32_t flat[64], alternating[64], dc_only[64] = {};
        for (int k = 0; k < 64; ++k) {
            flat[k] = e;
            alternating[k] = (k + k / 8) % 2 ? e : ~e;
        }
        dc_only[0] = e;
        same_as_scalar(flat);
        same_as_scalar(alternating);
        same_as_scalar(dc_only);
    }
    std::int32_t big_pass_one[64] = {};
    for (int k = 0; k < 8; ++k) big_pass_one[k * 8] = kLimit - 1;  // column 0 sums past the limit
    EXPECT_FALSE(same_as_scalar(big_pass_one));
}

// True when the vector 4x4 (or 2x2) transform took the block; then it must equal the scalar
// one.
bool reduced_same_as_scalar(const std::int32_t* coef, bool two) {
    std::int32_t lanes[64], scalar[64];
    std::memcpy(lanes, coef, sizeof(lanes));
    std::memcpy(scalar, coef, sizeof(scalar));
    (two ? qvjpeg::idct_2x2_scalar : qvjpeg::idct_4x4_scalar)(scalar);
    if (!(two ? qvjpeg::idct_2x2_lanes : qvjpeg::idct_4x4_lanes)(lanes)) {
        EXPECT_EQ(0, std::memcmp(lanes, coef, sizeof(lanes))) << "refused block changed";
        return false;
    }
    EXPECT_EQ(0, std::memcmp(lanes, scalar, sizeof(lanes)));
    return true;
}

TEST(IdctLanes, ReducedBlocksOfEveryMagnitude) {
    std::mt19937 random(11);
    constexpr std::int32_t kReducedLimit = 1 << 14;
    const std::int32_t magnitudes[] = {1, 255, 2048, kReducedLimit - 1, kReducedLimit,
                                       kReducedLimit + 1, 1 << 20, INT32_MAX};
    for (std::int32_t m : magnitudes) {
        std::uniform_int_distribution<std::int32_t> value(-m, m - 1);
        for (int n = 0; n < 2000; ++n) {
            std::int32_t coef[64];
            for (auto& c : coef) c = n % 3 == 0 && random() % 4 != 0 ? 0 : value(random);
            for (const bool two : {false, true}) {
                const bool taken = reduced_same_as_scalar(coef, two);
                if (m <= 255) {
                    EXPECT_TRUE(taken) << "inputs within +-" << m;
                }
            }
        }
    }
}

// One value at each position, at and past the edges of the 16-bit lanes; each row or column
// alone: the passes' zero-input shortcuts and the limit checks of both passes.
TEST(IdctLanes, ReducedSparseBlocksAtTheLimits) {
    const std::int32_t values[] = {1,     -1,     255,   -256,   16383,     -16384,
                                   16384, -16385, 32767, -32768, INT32_MAX, INT32_MIN};
    for (std::int32_t v : values) {
        for (int at = 0; at < 64; ++at) {
            std::int32_t coef[64] = {};
            coef[at] = v;
            for (const bool two : {false, true}) reduced_same_as_scalar(coef, two);
        }
        for (int line = 0; line < 8; ++line) {
            std::int32_t row[64] = {}, column[64] = {};
            for (int k = 0; k < 8; ++k) row[line * 8 + k] = column[k * 8 + line] = (k % 2) ? v : 7;
            for (const bool two : {false, true}) {
                reduced_same_as_scalar(row, two);
                reduced_same_as_scalar(column, two);
            }
        }
    }
}

// A block the sequential decoder ended after its DC value, through the reduced transforms'
// shortcut, as the scalar transforms make it.
TEST(IdctLanes, ReducedDcOnlyBlocksAsTheScalarTransform) {
    const std::int32_t values[] = {0,  1,          -1,          7,         -7,       8,
                                   -9, 2047 * 255, -2048 * 255, INT32_MAX, INT32_MIN};
    for (std::int32_t v : values) {
        for (const bool two : {false, true}) {
            qvjpeg_block block{};
            block.coef[0] = v;
            block.eob = 1;
            std::int32_t scalar[64];
            std::memcpy(scalar, block.coef, sizeof(scalar));
            (two ? qvjpeg::idct_2x2_scalar : qvjpeg::idct_4x4_scalar)(scalar);
            (two ? qvjpeg::_idct_2x2 : qvjpeg::_idct_4x4)(nullptr, &block, 0);
            EXPECT_EQ(0, std::memcmp(block.coef, scalar, sizeof(scalar))) << v;
        }
    }
}

using FullSizeSamples = void (*)(const qvjpeg_block*, std::uint64_t, std::uint64_t, std::uint8_t*,
                                 std::uint64_t);

// The builds of the full-size conversion this processor runs, and the one that chooses.
std::vector<FullSizeSamples> full_size_builds() {
    std::vector<FullSizeSamples> builds = {qvjpeg::blocks_to_samples8,
                                           qvjpeg::blocks_to_samples8_sse2};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) builds.push_back(qvjpeg::blocks_to_samples8_avx2);
#endif
    return builds;
}

TEST(SamplesLanes, EveryValueAsTheRangeTable) {
    qvjpeg_info info{};
    info.range_limit = qvjpeg::range_lut_ptr + 640;
    // The scalar conversion takes values up to INT32_MAX - 511.
    std::vector<std::int32_t> values = {INT32_MIN, INT32_MIN + 1, -(1 << 24), INT32_MAX - 511};
    for (std::int32_t v = -1100; v <= 1100; ++v) values.push_back(v);
    // Two blocks across, one down, in a window wider than they are.
    constexpr std::uint64_t kStride = 19;
    qvjpeg_block blocks[2] = {};
    std::uint8_t window[8 * kStride];
    for (std::size_t at = 0; at < values.size(); at += 128) {
        for (int k = 0; k < 128; ++k)
            blocks[k / 64].coef[k % 64] = values[(at + k) % values.size()];
        for (const auto full_size : full_size_builds()) {
            std::memset(window, 0xA5, sizeof(window));
            full_size(blocks, 2, 1, window, kStride);
            for (int k = 0; k < 128; ++k) {
                const std::int32_t v = blocks[k / 64].coef[k % 64];
                const std::uint64_t x = (k / 64) * 8 + k % 8, y = (k % 64) / 8;
                ASSERT_EQ(qvjpeg::_sampleFromCentred(&info, v), window[y * kStride + x]) << v;
            }
            for (std::uint64_t y = 0; y < 8; ++y)
                for (std::uint64_t x = 16; x < kStride; ++x)
                    ASSERT_EQ(0xA5, window[y * kStride + x]);
        }
        // Half-size blocks: their top-left 4x4 values only, into 4x4 squares.
        std::memset(window, 0xA5, sizeof(window));
        qvjpeg::blocks_to_samples4(blocks, 2, 1, window, kStride);
        for (std::uint64_t y = 0; y < 8; ++y) {
            for (std::uint64_t x = 0; x < kStride; ++x) {
                const bool inside = y < 4 && x < 8;
                const int expected =
                    inside ? qvjpeg::_sampleFromCentred(&info, blocks[x / 4].coef[y * 8 + x % 4])
                           : 0xA5;
                ASSERT_EQ(expected, window[y * kStride + x]) << x << "," << y;
            }
        }
        // Quarter-size blocks: their top-left 2x2 values only, into 2x2 squares.
        std::memset(window, 0xA5, sizeof(window));
        qvjpeg::blocks_to_samples2(blocks, 2, 1, window, kStride);
        for (std::uint64_t y = 0; y < 8; ++y) {
            for (std::uint64_t x = 0; x < kStride; ++x) {
                const bool inside = y < 2 && x < 4;
                const int expected =
                    inside ? qvjpeg::_sampleFromCentred(&info, blocks[x / 2].coef[y * 8 + x % 2])
                           : 0xA5;
                ASSERT_EQ(expected, window[y * kStride + x]) << x << "," << y;
            }
        }
    }
}

std::vector<std::uint8_t> extreme_samples(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = random() % 3 == 0 ? 255 : random() % 2 == 0 ? 0 : random() & 0xFF;
    return v;
}

TEST(ResampleLanes, DoublingInPlaceOfEveryWidth) {
    for (std::uint64_t width = 1; width <= 40; ++width) {
        const std::uint64_t lines = 3, stride = width, out = 2 * width + width % 2;
        std::vector<std::uint8_t> buffer = extreme_samples(lines * out, 3);
        const std::vector<std::uint8_t> source = buffer;
        qvjpeg_window w{width, lines, stride, buffer.data()};
        qvjpeg::_magnifyX(&w, &w, 2, 1, out, lines);
        for (std::uint64_t y = 0; y < lines; ++y) {
            for (std::uint64_t x = 0; x < out; ++x)
                ASSERT_EQ(source[y * stride + x / 2], buffer[y * out + x]) << width << " " << x;
        }
    }
}

TEST(ResampleLanes, LinePairsAveragedInPlaceOfEveryWidth) {
    for (std::uint64_t width = 1; width <= 40; ++width) {
        const std::uint64_t stride = width + 3, lines = 4;
        std::vector<std::uint8_t> buffer = extreme_samples(lines * stride, 5);
        const std::vector<std::uint8_t> source = buffer;
        qvjpeg_window w{width, lines, stride, buffer.data()};
        qvjpeg::_reduceY(&w, &w, 1, 2, stride, lines / 2);
        for (std::uint64_t y = 0; y < lines / 2; ++y) {
            for (std::uint64_t x = 0; x < width; ++x) {
                const int sum = source[2 * y * stride + x] + source[(2 * y + 1) * stride + x];
                ASSERT_EQ(sum >> 1, buffer[y * stride + x]) << width << " " << x;
            }
        }
    }
}

// Every bit count a refill starts from, an 0xFF at each byte the refill could take (or none),
// and every number of bytes left up to past eight: the one-step refill takes the bytes the
// byte-wise one takes, or leaves the state alone where it cannot.
TEST(BitReaderRefill, PlainRefillAsTheByteWiseOne) {
    std::mt19937 random(13);
    for (int bits = 0; bits < 16; ++bits) {
        for (int ff = -1; ff < 8; ++ff) {
            for (std::uint64_t left = 0; left <= 10; ++left) {
                std::uint8_t input[16];
                for (auto& b : input) b = static_cast<std::uint8_t>(random() % 255);
                if (ff >= 0) input[3 + ff] = 0xFF;
                qvjpeg_info plain{};
                plain.input_buffer = input;
                plain.input_position = 3;
                plain.input_length = 3 + left;
                plain.input_state = 1;
                plain.block_status = 1;
                qvjpeg_info bytewise = plain;
                const qvjpeg::BitState start{(std::uint64_t{random()} << 32) | random(), bits};
                qvjpeg::BitState state = start;
                const int taken = (qvjpeg::kFillTarget - bits + 7) / 8;
                const bool can = left >= 8 && (ff < 0 || ff >= taken);
                ASSERT_EQ(can, qvjpeg::fill_plain_bits(&plain, &state)) << bits << " " << ff;
                if (!can) {
                    EXPECT_EQ(start.buffer, state.buffer);
                    EXPECT_EQ(start.bits, state.bits);
                    EXPECT_EQ(3u, plain.input_position);
                    continue;
                }
                const qvjpeg::BitState expected = qvjpeg::fill_bits(&bytewise, start, 16);
                EXPECT_EQ(expected.buffer, state.buffer);
                EXPECT_EQ(expected.bits, state.bits);
                EXPECT_EQ(bytewise.input_position, plain.input_position);
                EXPECT_EQ(bytewise.last_byte, plain.last_byte);
                EXPECT_EQ(bytewise.block_status, plain.block_status);
            }
        }
    }
}

}  // namespace
