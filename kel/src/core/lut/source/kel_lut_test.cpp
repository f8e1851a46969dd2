/*
 * Checks the samples that the LUT chain puts out against two independent calculations. 8-bit
 * sources are compared with cv::LUT over the combinations of signedness, channel count, shared or
 * separate tables and entry type. 16-bit sources and unsigned 32-bit tables are compared with
 * reference(), a plain loop over the samples. In both, the picture and the table are random but
 * come from fixed seeds, and the engine takes the tables one after another, channel by channel.
 */
#include "kel/src/core/lut/public/kel_lut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "kel/src/core/lut/testing/kel_luttestchain.h"

namespace kel {
namespace {

using lut_test::Output;
using lut_test::Picture;

// An entry type in the terms of both libraries. A type with a cv_depth of -1 must stay out of the
// OpenCV cases, where the depth goes straight into a matrix type.
struct TableType {
    const char* name;
    std::uint16_t bits;
    const KEL_DataType* type;
    int cv_depth;  // -1: OpenCV has no such depth
};

const TableType u8{"u8", 8, KEL_DataType::u_integer_id, CV_8U};
const TableType s8{"s8", 8, KEL_DataType::s_integer_id, CV_8S};
const TableType u16{"u16", 16, KEL_DataType::u_integer_id, CV_16U};
const TableType s16{"s16", 16, KEL_DataType::s_integer_id, CV_16S};
const TableType u32{"u32", 32, KEL_DataType::u_integer_id, -1};
const TableType s32{"s32", 32, KEL_DataType::s_integer_id, CV_32S};
const TableType f32{"f32", 32, KEL_DataType::floating_id, CV_32F};
const TableType f64{"f64", 64, KEL_DataType::floating_id, CV_64F};

// What the engine must give: sample s of channel c is entry s (+ half the entries for signed
// sources) of table c, or of the one table.
std::vector<unsigned char> reference(const Picture& picture,
                                     const std::vector<unsigned char>& table,
                                     std::uint16_t table_bits, bool shared) {
    const std::size_t entry_bytes = table_bits / 8;
    const std::size_t entries = std::size_t{1} << picture.bits;
    const bool is_signed = picture.type != KEL_DataType::u_integer_id;
    const std::size_t samples = picture.samples.size() * 8 / picture.bits;
    std::vector<unsigned char> out(samples * entry_bytes);
    for (std::size_t i = 0; i < samples; ++i) {
        // Two bytes are joined low byte first, which is the sample's value in memory only on a
        // little-endian host, hence the assertion.
        std::size_t index = picture.bits == 8
                                ? picture.samples[i]
                                : picture.samples[2 * i] | (picture.samples[2 * i + 1] << 8);
        static_assert(std::endian::native == std::endian::little);
        if (is_signed) {
            // For 8 bits, sample -128 is pattern 128 and goes to entry 0, and sample -1 is pattern
            // 255 and goes to (255 + 128) % 256 = 127.
            index = (index + entries / 2) % entries;  // two's complement plus the bias
        }
        const std::size_t channel = shared ? 0 : i % picture.channels;
        // Whole tables follow each other: entry 5 of channel 1 in a 16-bit table for 8-bit samples
        // starts at byte (256 + 5) x 2 = 522.
        std::memcpy(out.data() + i * entry_bytes,
                    table.data() + (channel * entries + index) * entry_bytes, entry_bytes);
    }
    return out;
}

// cv::LUT on the same picture: OpenCV interleaves per-channel tables and indexes signed
// samples by their byte pattern, so a signed table is rotated by 128.
std::vector<unsigned char> opencv_lut(const Picture& picture,
                                      const std::vector<unsigned char>& table,
                                      const TableType& type, bool shared) {
    const bool is_signed = picture.type != KEL_DataType::u_integer_id;
    const int channels = picture.channels;
    const int lut_channels = shared ? 1 : channels;
    const std::size_t entry_bytes = type.bits / 8;
    // The matrix wraps the picture's samples without copying them. Its constructor wants a mutable
    // pointer, but cv::LUT only reads its source.
    cv::Mat src(static_cast<int>(picture.height), static_cast<int>(picture.width),
                CV_MAKETYPE(is_signed ? CV_8S : CV_8U, channels),
                const_cast<unsigned char*>(picture.samples.data()));
    cv::Mat lut(1, 256, CV_MAKETYPE(type.cv_depth, lut_channels));
    for (int pattern = 0; pattern < 256; ++pattern) {
        const int entry = is_signed ? (pattern + 128) % 256 : pattern;
        for (int c = 0; c < lut_channels; ++c) {
            // Turns table after table into channel next to channel: with 3 tables, pattern 2 of
            // channel 1 lands in cell 2 x 3 + 1 = 7.
            std::memcpy(lut.data + (pattern * lut_channels + c) * entry_bytes,
                        table.data() + (c * 256 + entry) * entry_bytes, entry_bytes);
        }
    }
    cv::Mat dst;
    cv::LUT(src, lut, dst);
    // cv::LUT allocates dst itself, so its rows are contiguous and can be taken as one range.
    return {dst.data, dst.data + dst.total() * dst.elemSize()};
}

struct OracleCase {
    bool signed_source;
    std::uint16_t channels;
    bool shared;
    TableType table;
};

// Gives names such as s8_3ch_per_channel_f32. GoogleTest needs them unique and made of letters,
// digits and underscores.
std::string oracle_name(const ::testing::TestParamInfo<OracleCase>& info) {
    const OracleCase& c = info.param;
    return std::string(c.signed_source ? "s8" : "u8") + "_" + std::to_string(c.channels) + "ch_" +
           (c.shared ? "shared_" : "per_channel_") + c.table.name;
}

// Five layouts (one for 1 channel, two each for 3 and 4) with 7 entry types and 2 kinds of source
// make 70 cases. u32 is left out as it has no OpenCV depth here.
std::vector<OracleCase> oracle_cases() {
    std::vector<OracleCase> cases;
    for (bool signed_source : {false, true}) {
        for (std::uint16_t channels : {1, 3, 4}) {
            for (bool shared : {true, false}) {
                if (channels == 1 && !shared) {
                    continue;  // one table either way
                }
                for (const TableType& t : {u8, s8, u16, s16, s32, f32, f64}) {
                    cases.push_back({signed_source, channels, shared, t});
                }
            }
        }
    }
    return cases;
}

class LutOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(LutOracle, EightBitSourcesMatchCvLut) {
    const OracleCase& c = GetParam();
    const KEL_DataType* source_type =
        c.signed_source ? KEL_DataType::s_integer_id : KEL_DataType::u_integer_id;
    // Rows long enough for the vector loop and a tail; row 0 holds every byte value.
    Picture picture = lut_test::random_picture(301, 3, 8, c.channels, source_type, 7);
    const std::uint16_t tables = c.shared ? 1 : c.channels;
    const auto table = lut_test::random_table(c.table.bits, c.table.type, tables, 8, 11);

    lut_test::Job job;
    KEL_LutData lut(job);
    lut_test::describe(lut, c.table.bits, tables, 256, c.table.type);
    ASSERT_TRUE(lut.value(table.data(), static_cast<unsigned>(table.size())));
    const Output out = lut_test::run(picture, lut, nullptr);

    ASSERT_TRUE(out.built) << std::hex << out.status << " " << out.message;
    EXPECT_EQ(out.status, 0u);
    EXPECT_EQ(out.bits, c.table.bits);
    EXPECT_EQ(out.type, c.table.type);
    // No colour type was passed to the engine, so the source's own has to come through.
    EXPECT_EQ(out.color, picture.color);
    EXPECT_EQ(out.bytes, opencv_lut(picture, table, c.table, c.shared));
}

INSTANTIATE_TEST_SUITE_P(Lut, LutOracle, ::testing::ValuesIn(oracle_cases()), oracle_name);

struct ReferenceCase {
    const char* name;
    std::uint16_t source_bits;
    const KEL_DataType* source_type;
    std::uint16_t channels;
    bool shared;
    TableType table;
};

// Covers what cv::LUT is not asked for above: 16-bit samples, whose tables have 65536 entries, and
// u32 entries.
TEST(Lut, SixteenBitSourcesAndU32TablesMatchAReference) {
    const KEL_DataType* const u = KEL_DataType::u_integer_id;
    const KEL_DataType* const s = KEL_DataType::s_integer_id;
    // The rows with 2 and 5 channels and a table for each reach the engine's general loop, which 3
    // and 4 channels do not use.
    const ReferenceCase cases[] = {
        {"u8 into u32, per channel", 8, u, 3, false, u32},
        {"s8 into u32, shared", 8, s, 4, true, u32},
        {"u16 into u8, shared", 16, u, 1, true, u8},
        {"u16 into u16, per channel", 16, u, 3, false, u16},
        {"u16 into u32, per channel", 16, u, 2, false, u32},
        {"u16 into f64, shared", 16, u, 3, true, f64},
        {"s16 into s16, per channel", 16, s, 3, false, s16},
        {"s16 into f32, shared", 16, s, 1, true, f32},
        {"s16 into s8, per channel", 16, s, 5, false, s8},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture =
            lut_test::random_picture(23, 3, c.source_bits, c.channels, c.source_type, 3);
        const std::uint16_t tables = c.shared ? 1 : c.channels;
        const auto table =
            lut_test::random_table(c.table.bits, c.table.type, tables, c.source_bits, 5);
        lut_test::Job job;
        KEL_LutData lut(job);
        // The entry count follows the source's bits and not the table's: 256 for 8 bits, 65536 for
        // 16.
        lut_test::describe(lut, c.table.bits, tables, 1u << c.source_bits, c.table.type);
        ASSERT_TRUE(lut.value(table.data(), static_cast<unsigned>(table.size())));
        const Output out = lut_test::run(picture, lut, nullptr);
        ASSERT_TRUE(out.built) << std::hex << out.status << " " << out.message;
        EXPECT_EQ(out.bits, c.table.bits);
        EXPECT_EQ(out.type, c.table.type);
        EXPECT_EQ(out.bytes, reference(picture, table, c.table.bits, c.shared));
    }
}

}  // namespace
}  // namespace kel
