// Every 8- and 16-bit sample and extreme and random 32-bit samples, every shift, every pair of
// sample types, with and without clipping, against 128-bit arithmetic.
#include "kel/src/core/shiftdata/public/kel_shiftdata.h"

#include <gtest/gtest.h>

#include <random>

#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatawl.h"
#include "kel/src/core/shiftdata/testing/kel_shifttesting.h"

namespace kel {
namespace {

using namespace shift_test;
// Wide enough for every case: a 32-bit sample times 2^31 stays below 2^63 in magnitude, so neither
// products nor rounding can overflow.
__extension__ typedef __int128 Int;
__extension__ typedef unsigned __int128 UInt;

std::vector<std::int64_t> all_values(Kind kind) {
    std::vector<std::int64_t> values;
    if (kind.bits < 32) {
        for (std::int64_t v = kind.min(); v <= kind.max(); ++v) {
            values.push_back(v);
        }
        return values;
    }
    for (std::int64_t d = 0; d < 40; ++d) {
        // Both ends of the range and the values around zero. For an unsigned kind -d falls outside
        // the range, and the filter at the end drops it.
        values.insert(values.end(), {kind.min() + d, kind.max() - d, d, -d});
    }
    for (int bit = 0; bit < 32; ++bit) {
        // Powers of two and their neighbours, where a shift starts to lose bits or a limit is
        // crossed.
        const std::int64_t p = std::int64_t{1} << bit;
        values.insert(values.end(), {p - 1, p, p + 1, -p - 1, -p, -p + 1});
    }
    // The fixed seed gives the same samples on each run. The remainder never reaches max(), which
    // the loop over the ends already adds.
    std::mt19937_64 random(25);
    for (int i = 0; i < 4000; ++i) {
        values.push_back(kind.min() +
                         static_cast<std::int64_t>(random() % (kind.max() - kind.min())));
    }
    std::erase_if(values, [kind](std::int64_t v) { return v < kind.min() || v > kind.max(); });
    return values;
}

// v x 2^shift, right shifts rounded half away from zero.
Int shifted(Int v, int shift) {
    if (shift >= 0) {
        return v * (Int{1} << shift);
    }
    const int n = -shift;
    const Int half = Int{1} << (n - 1);
    // Rounds the magnitude and puts the sign back: -3 by -1 is -((3 + 1) >> 1) = -2.
    return v >= 0 ? (v + half) >> n : -((-v + half) >> n);
}

std::int64_t wrapped(Int r, Kind to) {
    const auto mask = (static_cast<UInt>(1) << to.bits) - 1;
    // Conversion to unsigned is modulo 2^128, so the low bits of a negative r are its two's
    // complement. For s8, 254 is above 127 and becomes -2.
    auto bits = static_cast<std::int64_t>(static_cast<UInt>(r) & mask);
    if (!to.is_unsigned && bits > to.max()) {
        bits -= std::int64_t{1} << to.bits;
    }
    return bits;
}

std::int64_t clamped(Int r, Kind to) {
    return static_cast<std::int64_t>(std::min<Int>(std::max<Int>(r, to.min()), to.max()));
}

class ShiftPair : public ::testing::TestWithParam<int> {
protected:
    // One number from 0 to 35 holds the pair: 13 is kinds[2] to kinds[1].
    Kind from() const { return kinds[GetParam() / 6]; }
    Kind to() const { return kinds[GetParam() % 6]; }
};

TEST_P(ShiftPair, EveryShiftMatchesWideArithmetic) {
    const std::vector<std::int64_t> values = all_values(from());
    for (int shift = -31; shift <= 31; ++shift) {
        for (const bool limit : {false, true}) {
            bool plain_engine = false;
            const Output out = run_row(values, from(), to(), [&](KEL_Manager& job, KEL_Engine* p) {
                KEL_Engine* e = KEL_ShiftData(job).engine(p, to().type(), to().bits,
                                                          static_cast<short>(shift), limit);
                plain_engine = dynamic_cast<KEL_ShiftDataNLEngineBase*>(e) != nullptr;
                return e;
            });
            ASSERT_EQ(out.status, 0u) << shift << " " << out.message;
            ASSERT_EQ(out.values.size(), values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                const Int r = shifted(values[i], shift);
                const std::int64_t expected = limit ? clamped(r, to()) : wrapped(r, to());
                ASSERT_EQ(out.values[i], expected)
                    << "sample " << values[i] << " shift " << shift << " limit " << limit;
            }
            // No shift engine is built here, so plain_engine stays false and the check below would
            // fail without limit.
            if (from() == to() && shift == 0) {
                continue;  // the source itself
            }
            // The engine built follows need_clip, which also names the sign case.
            codec_test::Job job;
            KEL_Header header(job);
            header.bits = static_cast<std::uint16_t>(from().bits);
            header.data_type(from().type());
            // Not a sign case, so a call that stores nothing is caught.
            unsigned char sign_case = 9;
            const bool clip = KEL_ShiftDataWL::need_clip(&header, to().type(), to().bits,
                                                         static_cast<short>(shift), sign_case);
            // Without limit the wrapping engine is expected for every shift; with it, only where
            // need_clip returns false.
            EXPECT_EQ(plain_engine, !limit || !clip) << shift << " " << limit;
            EXPECT_EQ(sign_case, from().is_unsigned ? 0 : to().is_unsigned ? 1 : 2);
        }
    }
}

std::string pair_name(const ::testing::TestParamInfo<int>& info) {
    // Has to keep the order of kinds, or tests run under the wrong name; 13 gives u16_to_s8.
    static const char* const names[] = {"u8", "s8", "u16", "s16", "u32", "s32"};
    return std::string(names[info.param / 6]) + "_to_" + names[info.param % 6];
}

INSTANTIATE_TEST_SUITE_P(AllPairs, ShiftPair, ::testing::Range(0, 36), pair_name);

}  // namespace
}  // namespace kel
