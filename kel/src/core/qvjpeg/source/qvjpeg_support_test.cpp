// Memory callbacks and stream operations, chroma resampling in place, and the inverse DCT of
// undequantised coefficients.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_memory_sink.h"

namespace {

TEST(MemoryStreamTest, CallbacksAtTheEnds) {
    const std::uint8_t data[3] = {0x12, 0x34, 0x56};
    qvjpeg_mem_stream s{data, data, sizeof(data), nullptr};
    std::uint8_t buffer[8];
    EXPECT_EQ(my_mem_read(&s, buffer, 8), 3);
    // The first read stopped short at the end, so this one finds nothing and must report -1 rather
    // than 0.
    EXPECT_EQ(my_mem_read(&s, buffer, 8), -1);
    EXPECT_EQ(my_mem_get(&s), -1);
    EXPECT_EQ(my_mem_seek(&s, 100), 3);
    EXPECT_EQ(my_mem_tell(&s), 3);
    // Seeking back after the end was reached makes the bytes readable again, starting with the one
    // at index 1.
    EXPECT_EQ(my_mem_seek(&s, 1), 1);
    EXPECT_EQ(my_mem_get(&s), 0x34);
    EXPECT_EQ(my_mem_size(&s), 3);
}

TEST(MemoryStreamTest, ShortsThroughTheContext) {
    const std::uint8_t data[3] = {0x12, 0x34, 0x56};
    qvjpeg_mem_stream s{data, data, sizeof(data), nullptr};
    qvjpeg_info info{};
    info.get = my_mem_get;
    info.handle = &s;
    EXPECT_EQ(qvjpeg_get_short(&info), 0x1234);
    EXPECT_EQ(qvjpeg_get_short(&info), -1);  // only the first byte is there
    EXPECT_EQ(qvjpeg_get_short(&info), -1);  // neither is

    qvjpeg_testing::Harness harness;
    const qvjpeg_write_funcs funcs = qvjpeg_testing::MemorySink::funcs();
    info.put = funcs.put;
    // The same context now turns to writing; handle has to change together with the callbacks, as
    // each set expects its own type.
    info.handle = &harness;
    EXPECT_EQ(qvjpeg_put_short(&info, 0xABCD), 1);
    // The sink refuses the very first byte, so nothing may be added.
    harness.sink.puts_before_failure = 0;
    EXPECT_EQ(qvjpeg_put_short(&info, 0x1111), 0);
    EXPECT_EQ(harness.sink.bytes, (std::vector<std::uint8_t>{0xAB, 0xCD}));
    // One byte gets through: 0x22 stays in the sink although the call as a whole reports failure.
    harness.sink.puts_before_failure = 1;
    EXPECT_EQ(qvjpeg_put_short(&info, 0x2233), 0);
    EXPECT_EQ(harness.sink.bytes, (std::vector<std::uint8_t>{0xAB, 0xCD, 0x22}));
}

struct Plane {
    std::vector<std::uint8_t> samples;
    qvjpeg_window window;
    Plane(std::uint64_t width, std::uint64_t lines, std::vector<std::uint8_t> values)
        : samples(std::move(values)), window{width, lines, width, nullptr} {
        // Points into this object's own vector, so a copied Plane would still refer to the
        // original's samples.
        window.ptr = samples.data();
    }
};

TEST(ResampleTest, ReductionsAndEnlargements) {
    {
        Plane p(2, 2, {10, 11, 12, 14});
        // Source and destination are the same window in all of these cases, so each resampler must
        // cope with working in place. The sum 47 is truncated, not rounded, which would give 12.
        qvjpeg::_reduceXY(&p.window, &p.window, 2, 2, 1, 1);
        EXPECT_EQ(p.samples[0], 11);  // 47 >> 2
        EXPECT_EQ(p.window.stride, 1u);
    }
    {
        Plane p(4, 1, {200, 201, 7, 9});
        qvjpeg::_reduceX(&p.window, &p.window, 2, 1, 2, 1);
        // 401 / 2 is 200.5, cut down to 200.
        EXPECT_EQ(p.samples[0], 200);
        EXPECT_EQ(p.samples[1], 8);
    }
    {
        Plane p(4, 4, {10, 20, 0, 0, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // The buffer already has the enlarged size. Only the top left 2x2 is input, while the
        // stride stays 4.
        p.window.width = 2;
        p.window.lines = 2;
        // The output covers its own input, so a sample has to be read before an enlarged one lands
        // on it.
        qvjpeg::_magnifyXY(&p.window, &p.window, 2, 2, 4, 4);
        const std::vector<std::uint8_t> expected = {10, 10, 20, 20, 10, 10, 20, 20,
                                                    30, 30, 40, 40, 30, 30, 40, 40};
        EXPECT_EQ(p.samples, expected);
        EXPECT_EQ(p.window.stride, 4u);
    }
    {
        // 4:2:2 at 1/2: each pair of chroma lines becomes its mean, the width stays.
        Plane p(2, 4, {10, 20, 12, 22, 100, 0, 50, 3});
        // Column by column: (10 + 12) / 2 = 11, (20 + 22) / 2 = 21, (100 + 50) / 2 = 75, and (0 +
        // 3) / 2 is truncated to 1.
        qvjpeg::_reduceY(&p.window, &p.window, 1, 2, 2, 2);
        EXPECT_EQ(std::vector<std::uint8_t>(p.samples.begin(), p.samples.begin() + 4),
                  (std::vector<std::uint8_t>{11, 21, 75, 1}));
        EXPECT_EQ(p.window.lines, 2u);
    }
}

TEST(ResampleTest, EncoderChoosesReductionsBySampling) {
    struct Case {
        std::uint8_t h, v;
        qvjpeg_resample_func expected;
    } const cases[] = {{1, 1, nullptr},
                       {2, 2, qvjpeg::_reduceXY},
                       {2, 1, qvjpeg::_reduceX},
                       {4, 1, qvjpeg::_reduceX}};
    for (const Case& c : cases) {
        qvjpeg_info info{};
        info.channels = 3;
        info.h_ratio[1] = c.h;
        info.v_ratio[1] = c.v;
        qvjpeg::_initScale(&info, 1);
        // Equal ratios need no resampler, so the pointer stays null; 2x1 and 4x1 share one
        // function.
        EXPECT_EQ(info.resample_func[1], c.expected) << int{c.h} << int{c.v};
    }
}

TEST(TransformTest, DequantisingInverseDctEqualsDequantisedInput) {
    qvjpeg_info info{};
    std::int32_t dequant[64];
    // Each position has a different factor, so an entry applied to the wrong coefficient changes
    // the result.
    for (int k = 0; k < 64; ++k) dequant[k] = 100 + 37 * k;
    info.dequantize = dequant;
    qvjpeg_block raw{}, scaled{};
    for (int k = 0; k < 64; ++k) {
        // Small values from -5 to 5 with both signs, the same on every run.
        raw.coef[k] = (k * 7919) % 11 - 5;
        scaled.coef[k] = raw.coef[k] * dequant[k];
    }
    qvjpeg::_idctWithDequantize(&info, &raw, 0);
    qvjpeg::_idct(&info, &scaled, 0);
    // Both calls overwrite their block, and the outputs must agree to the last bit: folding the
    // multiplication into the transform may not change any rounding.
    EXPECT_EQ(std::memcmp(raw.coef, scaled.coef, sizeof(raw.coef)), 0);
}

}  // namespace
