// The encoder's AVX2 kernels give what the portable ones give, bit for bit, on extreme blocks,
// rounding boundaries, huge coefficients and line tails.
#include "kel/src/core/qvjpeg/source/qvjpeg_encode_kernels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "kel/src/core/qvjpeg/testing/qvjpeg_memory_sink.h"

namespace {

using Block = std::vector<std::int32_t>;

// Feeds the same input to the portable and the AVX2 version of each encoder kernel and demands
// identical output. sample_blocks supplies centred samples for the transform test, and
// coefficient_blocks transforms those same blocks and adds rounding and range cases for the
// quantiser test. The quantiser tables come from a real encoder context through tables_at. This
// generator, started from fixed seeds, supplies the noise, so a failure repeats on the next run.
// The tests run through a fixture that skips them where AVX2 is absent.
std::uint32_t next_random(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator, taken modulo a power of two, repeat after short periods,
    // so they are dropped.
    return state >> 8;
}

// Centred sample blocks: flat extremes, checkerboards, stripes, single extremes and noise.
std::vector<Block> sample_blocks() {
    std::vector<Block> blocks;
    for (std::int32_t v : {-128, 127, 0, -1}) blocks.push_back(Block(64, v));
    Block checker(64), rows(64), columns(64);
    for (int p = 0; p < 64; ++p) {
        // Row plus column decides the colour: position 0 gets -128, while positions 1 and 8 get
        // 127.
        checker[p] = ((p / 8 + p % 8) % 2) ? 127 : -128;
        rows[p] = (p / 8) % 2 ? 127 : -128;
        columns[p] = (p % 8) % 2 ? 127 : -128;
    }
    blocks.insert(blocks.end(), {checker, rows, columns});
    for (int p = 0; p < 64; ++p) {
        for (std::int32_t v : {-128, 127}) {
            // The background is the opposite extreme of the odd sample: v = -128 gives 127 and v =
            // 127 gives -128, the largest step 8-bit samples can make.
            Block one(64, -v - 1);
            one[p] = v;
            blocks.push_back(one);
        }
    }
    std::uint32_t state = 7;
    for (int n = 0; n < 500; ++n) {
        Block noise(64);
        // The remainder 0..255 becomes -128..127, the whole range of a centred 8-bit sample.
        for (auto& v : noise) v = static_cast<std::int32_t>(next_random(state) % 256) - 128;
        blocks.push_back(noise);
    }
    return blocks;
}

// A skip in SetUp keeps the test body from running, so no AVX2 instruction is reached on a
// processor that lacks them.
class EncodeKernelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qvjpeg::encoder_uses_avx2()) GTEST_SKIP() << "no AVX2 here";
    }
};

TEST_F(EncodeKernelsTest, ForwardDctMatchesThePortableBuild) {
    for (const Block& samples : sample_blocks()) {
        // The transforms work in place, so each one needs its own copy of the samples.
        Block portable = samples, vector = samples;
        qvjpeg::fdct_portable(portable.data());
        qvjpeg::fdct_avx2(vector.data());
        ASSERT_EQ(vector, portable);
    }
}

// The encoder's tables at a few qualities, from a started context.
std::vector<qvjpeg_qtable> tables_at(std::uint32_t quality, qvjpeg_info* info) {
    // qvjpegenc_init records the quality but builds no tables. _initQuantization is called
    // directly for that, without starting the encoder or writing a header.
    EXPECT_EQ(qvjpegenc_init(info, 8, 8, 3, 8, 0x111111, quality), 1);
    EXPECT_EQ(qvjpeg::_initQuantization(info, 1, quality), 1);
    return {info->qtable[0], info->qtable[1]};
}

// Transformed blocks, each multiple of the halfway point of every entry and its neighbours,
// magnitudes at the reciprocal's limit and beyond, and the extremes of the type.
std::vector<Block> coefficient_blocks(const qvjpeg_qtable& table) {
    std::vector<Block> blocks;
    for (Block b : sample_blocks()) {
        qvjpeg::fdct_portable(b.data());
        blocks.push_back(b);
    }
    for (std::int32_t k = 0; k < 40; ++k) {
        for (std::int32_t nudge : {-1, 0, 1}) {
            Block b(64);
            for (int p = 0; p < 64; ++p) {
                // The step under test is eight times the table entry. With an entry of 16 the step
                // is 128, and k = 2 gives 256 + 64 = 320, tried as 319, 320 and 321. Odd positions
                // are negative, so rounding is checked on both sides of zero.
                const std::int32_t q8 = table.value[p] * 8;
                b[p] = ((p % 2) ? -1 : 1) * (k * q8 + q8 / 2 + nudge);
            }
            blocks.push_back(b);
        }
    }
    const std::int32_t limit = static_cast<std::int32_t>(qvjpeg::kReciprocalQuantizationLimit);
    // limit - 1 is the largest magnitude below the reciprocal's limit, and limit is the first one
    // outside it. INT_MIN has no positive counterpart in 32 bits, so its magnitude only fits an
    // unsigned value.
    for (std::int32_t v : {limit - 1, -(limit - 1), limit, -limit, INT_MAX, INT_MIN}) {
        Block b(64, 3);
        // One coefficient alone takes the or-ed magnitudes of the block to the limit, while the
        // other 63 stay small and must still quantise alike.
        b[17] = v;
        blocks.push_back(b);
    }
    return blocks;
}

TEST_F(EncodeKernelsTest, QuantisationMatchesThePortableBuild) {
    for (std::uint32_t quality : {0u, 50u, 75u, 100u}) {
        qvjpeg_testing::Harness harness;
        const qvjpeg_write_funcs funcs = qvjpeg_testing::MemorySink::funcs();
        qvjpeg_info* info = qvjpegenc_create_for_writefuncs(&funcs, nullptr, &harness, nullptr);
        for (const qvjpeg_qtable& table : tables_at(quality, info)) {
            for (const Block& coef : coefficient_blocks(table)) {
                std::int32_t portable[64], vector[64];
                const std::uint64_t portable_mask =
                    qvjpeg::quantize_portable(coef.data(), table, portable);
                const std::uint64_t vector_mask = qvjpeg::quantize_avx2(coef.data(), table, vector);
                // The mask is compared as well as the values, since a wrong bit would misreport
                // which coefficients are zero even if all 64 values agreed.
                ASSERT_EQ(vector_mask, portable_mask) << quality;
                ASSERT_EQ(std::memcmp(vector, portable, sizeof(vector)), 0) << quality;
            }
        }
        qvjpeg::_termQuantization(info);
        qvjpegenc_end(info);
    }
}

TEST_F(EncodeKernelsTest, SampleMovesMatchThePortableBuild) {
    std::uint32_t state = 3;
    std::vector<std::uint8_t> pixels(3 * 70);
    for (auto& v : pixels) v = static_cast<std::uint8_t>(next_random(state));
    // Puts both ends of the sample range into the input whatever the generator yields.
    pixels[0] = 0;
    pixels[1] = 255;
    // The vector loop takes 16 pixels at a time: 0 and 15 never enter it, 16 and 32 leave no tail,
    // 17 and 33 leave one pixel, and 70 is four steps with six left over.
    for (std::uint64_t width : {0, 1, 15, 16, 17, 31, 32, 33, 70}) {
        // The filler shows a write past the width by one version that the other does not make,
        // because whole buffers are compared.
        std::vector<std::uint8_t> portable(3 * 70, 0xAA), vector(3 * 70, 0xAA);
        qvjpeg::split_pixels_portable(pixels.data(), width, portable.data(), portable.data() + 70,
                                      portable.data() + 140);
        qvjpeg::split_pixels_avx2(pixels.data(), width, vector.data(), vector.data() + 70,
                                  vector.data() + 140);
        ASSERT_EQ(vector, portable) << width;
    }
    // An 8x8 square inside a wider plane.
    for (std::uint64_t stride : {8, 13}) {
        std::int32_t portable[64], vector[64];
        // The start at offset 1 is not aligned, and stride 13 leaves five bytes between rows that
        // must not reach the block. The last byte read is 1 + 7 * 13 + 7 = 99, well inside the 210
        // bytes.
        qvjpeg::samples_to_block_portable(pixels.data() + 1, stride, portable);
        qvjpeg::samples_to_block_avx2(pixels.data() + 1, stride, vector);
        ASSERT_EQ(std::memcmp(vector, portable, sizeof(vector)), 0) << stride;
    }
}

}  // namespace
