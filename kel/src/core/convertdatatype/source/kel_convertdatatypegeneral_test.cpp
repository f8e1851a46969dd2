// The general engines of all 64 sample-type pairs against numpy float64 (the cases and their
// results: testdata/convertdatatype/general_cases.csv, written by general_cases_numpy.py),
// and the table the table route builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/convertdatatype/testing/kel_converttesting.h"
#include "kel/src/core/lut/public/kel_lutdata.h"

namespace kel {
namespace {

using namespace convert_test;

// At 32 bits the depth does not tell a float from an integer, so floating settles it before the
// sign is looked at.
struct SampleType {
    unsigned short bits;
    const KEL_DataType* type;
    bool floating;
};

// The keys are the names used in the first two columns of the case file; at() throws on a name
// that is not here, which fails the test.
const std::map<std::string, SampleType> sample_types = {
    {"u8", {8, u, false}},   {"s8", {8, s, false}},   {"u16", {16, u, false}},
    {"s16", {16, s, false}}, {"u32", {32, u, false}}, {"s32", {32, s, false}},
    {"f32", {32, f, true}},  {"f64", {64, f, true}}};

// The sample of one type at the start of bytes, widened to double.
double read_sample(const SampleType& t, const unsigned char* bytes) {
    // The argument only fixes the type to read, its value is overwritten. Copying avoids any
    // demand on the alignment of bytes.
    const auto get = [bytes](auto v) {
        std::memcpy(&v, bytes, sizeof v);
        return static_cast<double>(v);
    };
    const bool is_unsigned = t.type == u;
    switch (t.bits) {
        case 8:
            // Plain char is the signed 8-bit sample, so a negative value reads back as negative
            // only where char is signed.
            return is_unsigned ? get(static_cast<unsigned char>(0)) : get(char{0});
        case 16:
            return is_unsigned ? get(static_cast<unsigned short>(0)) : get(short{0});
        case 32:
            return t.floating ? get(0.0f) : is_unsigned ? get(0u) : get(0);
        default:
            return get(0.0);
    }
}

// A one-sample image holding x in that type.
Image one_sample(const SampleType& t, double x) {
    // Only depth, type, color and bytes are set below; the size of one sample rests on the
    // defaults of Image.
    Image in;
    in.bits = t.bits;
    in.type = t.type;
    in.color = KEL_ColorType::gray();
    in.bytes.resize(t.bits / 8);
    const auto put = [&](auto v) { std::memcpy(in.bytes.data(), &v, sizeof v); };
    const bool is_unsigned = t.type == u;
    // Converting a double to an integer is defined only if the truncated value fits, so x must lie
    // in the range of the source type.
    switch (t.bits) {
        case 8:
            is_unsigned ? put(static_cast<unsigned char>(x)) : put(static_cast<char>(x));
            break;
        case 16:
            is_unsigned ? put(static_cast<unsigned short>(x)) : put(static_cast<short>(x));
            break;
        case 32:
            t.floating    ? put(static_cast<float>(x))
            : is_unsigned ? put(static_cast<unsigned>(x))
                          : put(static_cast<int>(x));
            break;
        default:
            put(x);
    }
    return in;
}

// Each line of the case file is one conversion: source type, target type, sample, scale, offset
// and the expected result. The sample goes through the general engine alone as a one-sample image.
TEST(ConvertDataTypeGeneral, AllPairsMatchNumpy) {
    const std::vector<std::uint8_t> csv =
        codec_test::testdata("convertdatatype", "general_cases.csv");
    std::istringstream lines(std::string(csv.begin(), csv.end()));
    std::string line;
    std::getline(lines, line);  // column names
    int checked = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string src, dst, x, scale, offset, expected;
        std::getline(fields, src, ',');
        std::getline(fields, dst, ',');
        std::getline(fields, x, ',');
        std::getline(fields, scale, ',');
        std::getline(fields, offset, ',');
        std::getline(fields, expected, ',');
        const SampleType& from = sample_types.at(src);
        const SampleType& to = sample_types.at(dst);
        // strtod also reads nan and inf, so such values can stand in the file as text.
        const Target t{to.type, to.bits, std::strtod(scale.c_str(), nullptr),
                       std::strtod(offset.c_str(), nullptr)};
        const Converted c = general(one_sample(from, std::strtod(x.c_str(), nullptr)), t);
        ASSERT_EQ(c.out.status, 0u) << line << ": " << c.out.message;
        // read_sample copies a whole sample without knowing the length, so the size is asserted
        // first.
        ASSERT_EQ(c.out.image.bytes.size(), to.bits / 8u) << line;
        const double got = read_sample(to, c.out.image.bytes.data());
        const double want = std::strtod(expected.c_str(), nullptr);
        // NaN compares unequal even to itself and needs its own test.
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << line << " gave " << got;
        } else {
            // Exact comparison works because a double holds each 8-, 16- and 32-bit integer and
            // each float without loss.
            EXPECT_EQ(got, want) << line;
        }
        ++checked;
    }
    // A file that is empty or cut short would otherwise pass unnoticed. The limit is an average of
    // more than 20 cases for each of the 64 pairs.
    EXPECT_GT(checked, 64 * 20);
}

// One table entry for x = start x scale + offset.
double table_entry(unsigned short bits, const KEL_DataType* type, double x) {
    Job job;
    KEL_LutData record(job);
    record.bits = bits;
    record.channels = 1;
    record.entries = 1;
    record.data_type = type;
    // Eight bytes take the widest sample, a double.
    unsigned char entry[8] = {};
    // With start 1 and scale 1 the only entry is (0 + 1) x 1 + (x - 1), so 254.5 comes from 1 +
    // 253.5. A start that was ignored would show as a result one too low.
    KEL_ConvertDataType::create_lut(entry, 1, record, 1.0, x - 1.0);
    return read_sample({bits, type, type == f}, entry);
}

// Halves round away from zero: 254.5 gives 255 and -2.5 gives -3. Results outside the target stop
// at its limits, which for floating targets are the largest finite values, and NaN becomes 0.
TEST(ConvertDataTypeGeneral, TableEntriesClampAndRound) {
    const struct {
        unsigned short bits;
        const KEL_DataType* type;
        double x;
        double entry;
    } cases[] = {
        {8, u, -0.4, 0},
        {8, u, 254.5, 255},
        {8, u, 255.7, 255},
        {8, s, -2.5, -3},
        {8, s, -128.6, -128},
        {16, s, 40000, 32767},
        {32, u, 4294967295.4, 4294967295.0},
        {32, s, -3e9, -2147483648.0},
        {32, f, 1e39, 3.4028234663852886e38},
        {64, f, -HUGE_VAL, -1.7976931348623157e308},
        {8, u, NAN, 0},
        {32, s, NAN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table_entry(c.bits, c.type, c.x), c.entry) << c.bits << " bits, x " << c.x;
    }
    // A record of another depth gets nothing written.
    Job job;
    KEL_LutData record(job);
    record.bits = 4;
    record.entries = 2;
    unsigned char untouched[2] = {7, 7};
    // Entries of 100 and 101 would be the result if anything were written, so the sevens show that
    // nothing was.
    KEL_ConvertDataType::create_lut(untouched, 0, record, 1.0, 100.0);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 7);
}

// The route needs integral scale and offset and both results within the target: 255 and 0 fit 8
// unsigned bits, 256 does not, and 2.5 is not integral. Casting 1e30 to an integer first would be
// undefined, so the limits are compared as doubles.
TEST(ConvertDataTypeGeneral, ExpansionRangeIsTestedBeforeTruncation) {
    Job job;
    KEL_Header mask_header(job);
    mask_header.bits = 1;
    const struct {
        double scale;
        double offset;
        bool expands;
    } cases[] = {
        {255, 0, true},    {-255, 255, true},    {256, 0, false}, {1, 1e30, false},
        {-1e30, 0, false}, {HUGE_VAL, 0, false}, {NAN, 0, false}, {2.5, 0, false},
    };
    for (const auto& c : cases) {
        // An accepted call stores the two output values in the object, so each case gets a new
        // one.
        KEL_ConvertDataType op(job);
        EXPECT_EQ(op.can_call_1to8xnbits(&mask_header, u, 8, c.scale, c.offset), c.expands)
            << c.scale << " + " << c.offset;
    }
}

}  // namespace
}  // namespace kel
