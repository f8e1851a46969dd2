/*
 * Tests the colour value's checks, copies, comparison and conversions. Each refusal is checked
 * through the status left in a Job, which also serves as the manager of the values and vectors, so
 * cases that expect different reports use separate jobs. The conversions run through the real
 * engines and are compared with known weights, round trips or exact bits.
 */
#include "kel/src/core/colorvalue/public/kel_colorvalue.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using C = KEL_ColorType;
using image_test::Job;

KEL_Vector<unsigned int> entries(Job& job, std::initializer_list<unsigned int> values) {
    KEL_Vector<unsigned int> v(job);
    for (unsigned int x : values) {
        v.push_back(x);
    }
    return v;
}

// The file name is expected without its directories, although the code under test passes a whole
// path.
void expect_status(const Job& job, unsigned int code, const char* text, unsigned int line) {
    EXPECT_EQ(job.status().ext_code(), code);
    EXPECT_STREQ(job.status().message(), text);
    EXPECT_STREQ(job.status().file_name(), "kel_colorvalue");
    EXPECT_EQ(job.status().file_line(), line);
}

TEST(ColorValue, SetChecksEveryEntryAndKeepsOnePerChannel) {
    {
        Job job;
        KEL_ColorValue value(job);
        // RGB needs three entries, yet the unused fourth one, 300, is above 255 and refuses the
        // whole call.
        EXPECT_FALSE(value.set(8, C::s_rgb(), entries(job, {10, 20, 30, 300})));
        expect_status(job, KEL_ERROR_INVALID_PARAM, "KEL_ColorValue::set()", 131);
        EXPECT_EQ(value.color_type(), C::none());
    }
    Job job;
    KEL_ColorValue value(job);
    ASSERT_TRUE(value.set(8, C::s_rgb(), entries(job, {10, 20, 30, 40})));
    EXPECT_EQ(value.channels(), 3);
    ASSERT_EQ(value.components().size(), 3u);
    EXPECT_EQ(value.components()[2], 30u);
    EXPECT_TRUE(value.is_valid());

    struct Refused {
        const char* name;
        unsigned short bits;
        const C* type;
        std::initializer_list<unsigned int> values;
    };
    // Each row breaks one rule: too few entries, an unsupported depth, a value above the 1-bit
    // maximum, or a type that stands for no colour.
    for (const Refused& r :
         {Refused{"no entries", 8, C::gray(), {}}, Refused{"12 bits", 12, C::gray(), {5}},
          Refused{"1-bit value of 2", 1, C::gray_reverse(), {2}},
          Refused{"none", 8, C::none(), {1}}, Refused{"unknown", 8, C::unknown(), {1}}}) {
        // A fresh job for each row keeps an earlier row's status from satisfying the check.
        Job j;
        KEL_ColorValue v(j);
        EXPECT_FALSE(v.set(r.bits, r.type, entries(j, r.values))) << r.name;
        EXPECT_EQ(j.status().file_line(), 131u) << r.name;
    }
}

TEST(ColorValue, CopyAndCompare) {
    Job job;
    KEL_ColorValue value(job, 8, C::s_rgb(), entries(job, {1, 2, 3}));
    EXPECT_TRUE(value.copy_from(value));
    EXPECT_EQ(value.components()[1], 2u);
    KEL_ColorValue copy(job, value);
    EXPECT_TRUE(copy == value);
    // The same numbers under another type, and below at another depth, must not compare equal.
    KEL_ColorValue other_type(job, 8, C::ycbcr(), entries(job, {1, 2, 3}));
    EXPECT_TRUE(other_type != value);
    KEL_ColorValue other_bits(job, 16, C::s_rgb(), entries(job, {1, 2, 3}));
    EXPECT_FALSE(other_bits == value);
    // 300 exceeds the 8-bit maximum of 255, so create() gives null instead of an unset value.
    KEL_ColorValue* made = KEL_ColorValue::create(job, 8, C::gray(), entries(job, {300}));
    EXPECT_EQ(made, nullptr);
}

TEST(ColorValue, TransformTo) {
    Job job;
    KEL_ColorValue empty(job);
    EXPECT_FALSE(empty.transform_to(C::s_rgb()));
    expect_status(job, KEL_ERROR_INVALID_OPERATION,
                  "KEL_ColorValue::transform_to() - attributes are not set!", 277);

    Job targetless;
    KEL_ColorValue some(targetless, 8, C::gray(), entries(targetless, {5}));
    EXPECT_FALSE(some.transform_to(nullptr));
    expect_status(targetless, KEL_ERROR_INVALID_PARAM, "KEL_ColorValue::transform_to()", 271);

    Job ok;
    KEL_ColorValue same(ok, 8, C::s_rgb(), entries(ok, {10, 20, 30}));
    ASSERT_TRUE(same.transform_to(C::s_rgb()));
    EXPECT_EQ(same.components()[0], 10u);

    KEL_ColorValue round(ok, 8, C::s_rgb(), entries(ok, {200, 30, 90}));
    ASSERT_TRUE(round.transform_to(C::ycbcr()));
    EXPECT_EQ(round.color_type(), C::ycbcr());
    // The first component is the weighted sum 59.80 + 17.61 + 10.26 = 87.67, so a tolerance of 1
    // accepts 87 or 88.
    EXPECT_NEAR(round.components()[0], 0.298992944 * 200 + 0.587015974 * 30 + 0.113991082 * 90,
                1.0);
    // Both directions round to 8 bits, so the round trip may differ by one step in each channel.
    ASSERT_TRUE(round.transform_to(C::s_rgb()));
    EXPECT_NEAR(round.components()[0], 200, 1);
    EXPECT_NEAR(round.components()[1], 30, 1);
    EXPECT_NEAR(round.components()[2], 90, 1);

    // One bit, read from the most significant bit of the pixel's byte.
    for (unsigned int bit : {0u, 1u}) {
        // The reversed type swaps the two bit values, so a bit read from the wrong position would
        // show as a mismatch for one of them.
        KEL_ColorValue mono(ok, 1, C::gray_reverse(), entries(ok, {bit}));
        ASSERT_TRUE(mono.transform_to(C::gray()));
        EXPECT_EQ(mono.bits(), 1);
        EXPECT_EQ(mono.components()[0], 1u - bit);
        ASSERT_TRUE(mono.transform_to(C::gray_reverse()));
        EXPECT_EQ(mono.components()[0], bit);
    }

    // 16-bit components in host order.
    KEL_ColorValue wide(ok, 16, C::gray(), entries(ok, {0x1234}));
    // Gray is repeated in each RGB channel. The two bytes of 0x1234 differ, so a swapped read
    // would give 0x3412 and fail.
    ASSERT_TRUE(wide.transform_to(C::s_rgb()));
    ASSERT_EQ(wide.components().size(), 3u);
    EXPECT_EQ(wide.components()[0], 0x1234u);
    EXPECT_EQ(wide.components()[2], 0x1234u);
    // The conversions above share this job, so one check at the end shows that none of them left
    // an error.
    EXPECT_EQ(ok.status().ext_code(), KEL_SUCCESS);
}

}  // namespace
}  // namespace kel
