/*
 * Checks the tables of colour, encoding and data types against expected names and index numbers.
 * Types are compared by address, so the lookup from a number must return the very object that the
 * accessor or constant gives. The tests also check which channel counts and bit widths a type
 * admits, and that a number without a type leads to unknown.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"

namespace kel {
namespace {

struct ColorRow {
    const KEL_ColorType* type;
    const char* name;
    unsigned int index;
    unsigned short channels;
};

// Rows need not follow the index order: xyz with 1000 stands before cmy with 600. The accessors
// run while this array is initialised, before any test starts.
const ColorRow kColorRows[] = {
    {KEL_ColorType::none(), "none", 0, 0},
    {KEL_ColorType::gray(), "gray", 100, 1},
    {KEL_ColorType::gray_reverse(), "gray_reverse", 102, 1},
    {KEL_ColorType::lstar(), "lstar", 110, 1},
    {KEL_ColorType::s_rgb(), "s_rgb", 220, 3},
    {KEL_ColorType::adobe_rgb(), "adobe_rgb", 240, 3},
    {KEL_ColorType::ycbcr(), "ycbcr", 300, 3},
    {KEL_ColorType::hsl(), "hsl", 400, 3},
    {KEL_ColorType::icc_lab(), "icc_lab", 520, 3},
    {KEL_ColorType::itu_lab(), "itu_lab", 540, 3},
    {KEL_ColorType::xyz(), "xyz", 1000, 3},
    {KEL_ColorType::cmy(), "cmy", 600, 3},
    {KEL_ColorType::cmyk(), "cmyk", 2000, 4},
    {KEL_ColorType::unknown(), "unknown", 0xFFFFFFFF, 0},
};

TEST(ColorType, TableAndLookupBothWays) {
    std::set<const KEL_ColorType*> distinct;
    for (const ColorRow& row : kColorRows) {
        SCOPED_TRACE(row.name);
        // Stops the whole test on null, because the lines below dereference the pointer.
        ASSERT_NE(row.type, nullptr);
        distinct.insert(row.type);
        EXPECT_STREQ(row.type->name(), row.name);
        EXPECT_EQ(row.type->index(), row.index);
        EXPECT_EQ(row.type->channels(), row.channels);
        // The static index(n) goes from number to type, the member index() from type to number.
        EXPECT_EQ(KEL_ColorType::index(row.index), row.type);
        for (unsigned short n = 0; n <= 6; ++n) {
            // A type with 0 channels, here none and unknown, admits any count but 0; the others
            // admit exactly their own. So s_rgb takes 3 and refuses 2 and 4, while unknown takes 1
            // to 6.
            const bool admitted = row.channels == 0 ? n != 0 : n == row.channels;
            EXPECT_EQ(row.type->channels_is_valid(n), admitted) << n;
        }
    }
    // Two accessors returning the same object would make the set smaller than the table.
    EXPECT_EQ(distinct.size(), std::size(kColorRows));
    // 221 lies between s_rgb (220) and adobe_rgb (240), so the lookup must not settle for a
    // neighbour.
    EXPECT_EQ(KEL_ColorType::index(221), KEL_ColorType::unknown());
}

struct EncodeRow {
    const KEL_EncodeType* type;
    const char* name;
    unsigned int index;
};

const EncodeRow kEncodeRows[] = {
    {KEL_EncodeType::raw(), "raw", 0},
    {KEL_EncodeType::mh(), "mh", 100},
    {KEL_EncodeType::mr(), "mr", 120},
    {KEL_EncodeType::mmr(), "mmr", 140},
    {KEL_EncodeType::pack_bits(), "pack_bits", 200},
    {KEL_EncodeType::byte_encode(), "byte_encode", 220},
    {KEL_EncodeType::win_rle8(), "win_rle8", 300},
    {KEL_EncodeType::win_rle4(), "win_rle4", 310},
    {KEL_EncodeType::qv_rle(), "qv_rle", 320},
    {KEL_EncodeType::qv_rle_be(), "qv_rle_be", 322},
    {KEL_EncodeType::qv_rlc(), "qv_rlc", 330},
    {KEL_EncodeType::qv_rlc_be(), "qv_rlc_be", 332},
    {KEL_EncodeType::qv_rlen(), "qv_rlen", 340},
    {KEL_EncodeType::qv_rlen_be(), "qv_rlen_be", 342},
    {KEL_EncodeType::lzw(), "lzw", 400},
    {KEL_EncodeType::flate(), "flate", 420},
    {KEL_EncodeType::jbig(), "jbig", 1000},
    {KEL_EncodeType::jbig2(), "jbig2", 1020},
    {KEL_EncodeType::jbigcolor(), "jbigcolor", 1040},
    {KEL_EncodeType::jpeg(), "jpeg", 2000},
    {KEL_EncodeType::jpeg2000(), "jpeg2000", 2020},
    {KEL_EncodeType::qv_mrcs(), "qv_mrcs", 8000},
    {KEL_EncodeType::qv_mrct(), "qv_mrct", 8020},
    {KEL_EncodeType::ascii85(), "ascii85", 10000},
    {KEL_EncodeType::asciihex(), "asciihex", 10020},
    {KEL_EncodeType::base64(), "base64", 10040},
    {KEL_EncodeType::unknown(), "unknown", 0xFFFFFFFF},
};

TEST(EncodeType, TableAndLookupBothWays) {
    std::set<const KEL_EncodeType*> distinct;
    for (const EncodeRow& row : kEncodeRows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.type, nullptr);
        distinct.insert(row.type);
        EXPECT_STREQ(row.type->name(), row.name);
        EXPECT_EQ(row.type->index(), row.index);
        EXPECT_EQ(KEL_EncodeType::index(row.index), row.type);
    }
    EXPECT_EQ(distinct.size(), std::size(kEncodeRows));
    // 321 falls in the gap between qv_rle (320) and qv_rle_be (322).
    EXPECT_EQ(KEL_EncodeType::index(321), KEL_EncodeType::unknown());
}

TEST(DataType, BitsAndLookupBothWays) {
    struct Row {
        const KEL_DataType* type;
        const char* name;
        unsigned int index;
        std::set<unsigned short> bits;  // empty: every non-zero width
    } rows[] = {
        {KEL_DataType::u_integer_id, "u_integer", 0, {1, 2, 4, 8, 16, 32}},
        {KEL_DataType::s_integer_id, "s_integer", 1, {8, 16, 32}},
        {KEL_DataType::floating_id, "floating", 2, {32, 64}},
        {KEL_DataType::unknown_id, "unknown", 0xFFFFFFFF, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.type->name(), row.name);
        EXPECT_EQ(row.type->index(), row.index);
        EXPECT_EQ(KEL_DataType::index(row.index), row.type);
        // The widths mix admitted ones with near misses such as 3, 12 and 24, plus 0 and 65535,
        // the largest 16-bit value.
        for (unsigned short b : {0, 1, 2, 3, 4, 8, 12, 16, 24, 32, 64, 65535}) {
            // For floating the set {32, 64} makes 16 fail; 1, 2 and 4 pass for u_integer but not
            // for s_integer.
            const bool admitted = row.bits.empty() ? b != 0 : row.bits.count(b) == 1;
            EXPECT_EQ(row.type->bits_is_valid(b), admitted) << b;
        }
    }
    // 3 is the first number after floating (2).
    EXPECT_EQ(KEL_DataType::index(3), KEL_DataType::unknown_id);
    // The constant must be the address of the static instance_ itself, not of a copy.
    EXPECT_EQ(KEL_DataType::u_integer_id, &KEL_DataType_u_integer::instance_);
}

}  // namespace
}  // namespace kel
