// The narrow coefficient store of progressive frames against the 32-bit store it widens into,
// and its vector mask of non-zero coefficients against the scalar one.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "kel/src/core/qvjpeg/source/qvjpeg_progressive.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_tool_streams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    int start = 0;
    // 1, the last warning of any line, or the first failure.
    int process = 1;
    bool narrow_at_end = false;
    Bytes pixels;
};

// Every line of the stream; with `wide` the store is widened before the first scan, which
// makes it the 32-bit store throughout.
Decoded decode(const Bytes& stream, bool wide, bool gray_half) {
    Decoded d;
    qvjpeg_info* info = qvjpeg_testing::memory_decoder(stream);
    if (qvjpegdec_init(info, 99999, stream.size(), nullptr) > 0) {
        if (gray_half) {
            qvjpegdec_set_gray_extraction(info, 1);
            qvjpegdec_set_scale_denom(info, 2);
        }
        d.start = qvjpegdec_start(info);
    }
    if (d.start > 0) {
        if (wide) {
            EXPECT_TRUE(qvjpeg::widen_coefficient_store(info));
        }
        const std::uint64_t row = qvjpegdec_get_line_bytes(info);
        const std::uint64_t height = qvjpegdec_get_height(info);
        d.pixels.resize(row * height);
        for (std::uint64_t y = 0; y < height; ++y) {
            const int r = qvjpegdec_process(info, d.pixels.data() + y * row);
            if (r <= 0) {
                d.process = r;
                break;
            }
            if (r > 1) d.process = r;
        }
        d.narrow_at_end = info->narrow_coefficients != nullptr;
    }
    qvjpegdec_end(info);
    return d;
}

// The offset of the Ah/Al byte of each scan header.
std::vector<std::size_t> approximation_bytes(const Bytes& s) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i + 4 < s.size(); ++i) {
        if (s[i] != 0xFF || s[i + 1] != 0xDA) continue;
        const std::size_t byte = i + 4 + 1 + 2 * std::size_t{s[i + 4]} + 2;
        if (byte < s.size()) at.push_back(byte);
    }
    return at;
}

// Point transform 13 in the scan at `byte`: its values, shifted that far, leave 16 bits.
Bytes with_shift_13(Bytes stream, std::size_t byte) {
    stream[byte] = static_cast<std::uint8_t>((stream[byte] & 0xF0) | 13);
    return stream;
}

TEST(QvjpegProgressiveStore, CoefficientsBeyondSixteenBitsDecodeAsInTheWideStore) {
    const Bytes clean = qvjpeg_testing::cjpeg_stream(qvjpeg_testing::synthetic_samples(72, 56, 3),
                                                     "-sample 2x2 -progressive");
    const auto scans = approximation_bytes(clean);
    ASSERT_GE(scans.size(), 5u);
    // The first scan (DC), and the first scan of the lowest AC band, after one that fitted.
    std::size_t first_ac = 0;
    for (std::size_t byte : scans) {
        if (!first_ac && clean[byte - 2] == 1 && (clean[byte] >> 4) == 0) first_ac = byte;
    }
    ASSERT_NE(first_ac, 0u);
    const struct {
        const char* name;
        Bytes stream;
        bool stays_narrow;
    } cases[] = {{"clean", clean, true},
                 {"dc_shift_13", with_shift_13(clean, scans[0]), false},
                 {"ac_shift_13", with_shift_13(clean, first_ac), false}};
    for (const auto& c : cases) {
        for (bool gray_half : {false, true}) {
            const std::string name = std::string(c.name) + (gray_half ? " gray 1:2" : "");
            const Decoded narrow = decode(c.stream, false, gray_half);
            const Decoded wide = decode(c.stream, true, gray_half);
            ASSERT_EQ(narrow.start, 1) << name;
            EXPECT_EQ(narrow.narrow_at_end, c.stays_narrow) << name;
            EXPECT_EQ(narrow.process, wide.process) << name;
            EXPECT_EQ(narrow.pixels, wide.pixels) << name;
        }
    }
}

TEST(QvjpegProgressiveStore, VectorMaskOfNonZeroCoefficientsEqualsTheScalarOne) {
    std::mt19937 rng(7);
    const std::int16_t extremes[] = {0, 1, -1, 255, -256, 32767, -32768};
    std::int16_t block[qvjpeg::kBlockCoefficients];
    for (int round = 0; round < 2000; ++round) {
        const unsigned density = round % 9;
        for (std::int16_t& c : block) {
            c = rng() % 8 < density ? extremes[rng() % 7] : 0;
            if (c == 0 && rng() % 16 == 0) c = static_cast<std::int16_t>(rng());
        }
        ASSERT_EQ(qvjpeg::nonzero_coefficients(block), qvjpeg::nonzero_coefficients_scalar(block))
            << round;
    }
}

TEST(QvjpegProgressiveStore, VectorPackingEqualsTheScalarOneAtTheLimits) {
    std::mt19937 rng(11);
    const std::int32_t limits[] = {0,      1,     -1,     32767,     -32768,   32768,
                                   -32769, 65535, -65536, INT32_MAX, INT32_MIN};
    std::int32_t coef[qvjpeg::kBlockCoefficients];
    for (int round = 0; round < 4000; ++round) {
        for (std::int32_t& c : coef) c = static_cast<std::int16_t>(rng());
        // Most rounds one value at a limit, at any position; some with none.
        if (round % 4 != 0) coef[rng() % 64] = limits[rng() % 11];
        std::int16_t vector[qvjpeg::kBlockCoefficients] = {};
        std::int16_t scalar[qvjpeg::kBlockCoefficients] = {};
        ASSERT_EQ(qvjpeg::pack_coefficients(coef, vector),
                  qvjpeg::pack_coefficients_scalar(coef, scalar))
            << round;
        ASSERT_EQ(0, std::memcmp(vector, scalar, sizeof(vector))) << round;
    }
}

}  // namespace
