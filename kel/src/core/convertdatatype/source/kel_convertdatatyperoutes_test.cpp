// Every cheap route gives the bytes of the general engines on the same image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <typeinfo>

#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbitsengine.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatypefrom1bit.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatypefrom1bitengine_templ.h"
#include "kel/src/core/convertdatatype/testing/kel_converttesting.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using namespace convert_test;

// name only labels failures; bits and type describe the samples.
struct Kind {
    const char* name;
    unsigned short bits;
    const KEL_DataType* type;
};

const Kind u8{"u8", 8, u}, s8{"s8", 8, s}, u16{"u16", 16, u}, s16{"s16", 16, s}, u32{"u32", 32, u},
    s32{"s32", 32, s};
// Floating kinds are left out because the shift route refuses them as source and as target.
const Kind integer_kinds[] = {u8, s8, u16, s16, u32, s32};

// count samples of kind: both limits, the values around 0 and random ones.
Image samples_of(const Kind& kind, std::uint64_t count) {
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937_64 random(33);
    std::vector<unsigned char> bytes(count * kind.bits / 8);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(random());
    }
    const std::size_t size = kind.bits / 8;
    const auto put = [&](std::size_t i, std::uint64_t pattern) {
        // Copies the low bytes of the pattern, which takes a little-endian machine.
        std::memcpy(bytes.data() + i * size, &pattern, size);
    };
    // Shifting a 32-bit 1 by 32 is undefined, so that depth has its own constant.
    const std::uint64_t top = kind.bits == 32 ? 0xFFFFFFFFu : (1u << kind.bits) - 1;
    const std::uint64_t sign = std::uint64_t{1} << (kind.bits - 1);
    // The same patterns serve both signs: at 8 bits, sign is 128 or -128, sign - 1 is 127, and top
    // is 255 or -1.
    const std::uint64_t fixed[] = {0, 1, 2, 3, top, top - 1, sign, sign - 1, sign + 1};
    // The test against count keeps short images within their bytes; a count of 1 gets only the 0.
    for (std::size_t i = 0; i < std::size(fixed) && i < count; ++i) {
        put(i, fixed[i]);
    }
    Image in;
    in.width = count;
    in.bits = kind.bits;
    in.type = kind.type;
    in.color = KEL_ColorType::gray();
    in.bytes = bytes;
    return in;
}

// Both statuses are asserted before the bytes, since two failed runs could agree on having none. A
// failed ASSERT leaves only this helper, so the loops of the caller go on with the next case.
void expect_same_bytes(const Image& in, const Target& t, const std::string& what) {
    const Converted cheap = convert(in, t);
    const Converted reference = general(in, t);
    ASSERT_EQ(cheap.out.status, 0u) << what << ": " << cheap.out.message;
    ASSERT_EQ(reference.out.status, 0u) << what << ": " << reference.out.message;
    EXPECT_EQ(cheap.out.image.bytes, reference.out.image.bytes) << what;
}

TEST(ConvertDataTypeRoutes, ShiftsEqualTheGeneralEngines) {
    for (const Kind& from : integer_kinds) {
        // At most 256 samples: the 8- and 16-bit sources stay off the table route.
        const Image in = samples_of(from, 256);
        for (const Kind& to : integer_kinds) {
            // These are 17 factors from 1/256 to 256, both directions of shift; n = 0 changes only
            // type or depth. ldexp gives the powers exactly, and the offset stays 0 because the
            // shift route takes no other.
            for (int n = -8; n <= 8; ++n) {
                const Target t{to.type, to.bits, std::ldexp(1.0, n), 0};
                const std::string what =
                    std::string(from.name) + " -> " + to.name + " by 2^" + std::to_string(n);
                expect_same_bytes(in, t, what);
            }
        }
    }
}

// Half of 255 is 127.5, which rounds to 128, one above the signed limit. The same happens at 16
// and 32 bits, so halving the top value must clip although the shift goes downward.
TEST(ConvertDataTypeRoutes, UnsignedToSignedByHalfClips) {
    const auto top_halved = [](const Kind& from, const Kind& to) {
        const std::uint64_t top = from.bits == 32 ? 0xFFFFFFFFu : (1u << from.bits) - 1;
        // samples_of puts 0 into the only sample; the copy below replaces it with the top value.
        Image in = samples_of(from, 1);
        std::memcpy(in.bytes.data(), &top, from.bits / 8);
        const Converted c = convert(in, {to.type, to.bits, 0.5, 0});
        // Only the low bytes are filled and the sign is not extended, so a result wrapped to -128
        // would show as 128 and not pass for 127.
        std::int64_t value = 0;
        std::memcpy(&value, c.out.image.bytes.data(), to.bits / 8);
        return value;
    };
    EXPECT_EQ(top_halved(u8, s8), 127);
    EXPECT_EQ(top_halved(u16, s16), 32767);
    EXPECT_EQ(top_halved(u32, s32), 2147483647);
}

TEST(ConvertDataTypeRoutes, TablesEqualTheGeneralEngines) {
    // The targets mix widening and narrowing, negative scales, fractional offsets and floats. With
    // scale -1 and offset 255, an 8-bit 0 becomes 255, while 16-bit samples above 255 go below
    // zero and clamp to 0.
    const Target targets[] = {{u, 16, 257, 0},       {u, 8, 1.0 / 257, 0}, {s, 8, 0.5, -64.25},
                              {s, 32, -1000.5, 3},   {u, 32, 65537, 0},    {f, 32, 1.0 / 255, 0},
                              {f, 64, -0.001, 1e-3}, {s, 16, 1.5, 0.5},    {u, 8, -1, 255}};
    // A table has one entry for each bit pattern, 256 or 65536 here; 32-bit sources would need
    // 2^32 and are left out.
    const Kind sources[] = {u8, s8, u16, s16};
    for (const Kind& from : sources) {
        const std::uint64_t entries = std::uint64_t{1} << from.bits;
        // Both sides of the threshold: computed, then looked up.
        for (const std::uint64_t count : {entries, entries + 1}) {
            const Image in = samples_of(from, count);
            for (const Target& t : targets) {
                expect_same_bytes(in, t,
                                  std::string(from.name) + " x " + std::to_string(t.scale) + " + " +
                                      std::to_string(t.offset) + ", " + std::to_string(count) +
                                      " samples");
            }
        }
    }
}

// The scales and offsets are integral and give results inside the target, so the expansion must be
// chosen. Its type is compared as well, since equal bytes alone would not tell which engine ran.
TEST(ConvertDataTypeRoutes, ExpansionEqualsTheFromOneBitEngines) {
    // 13 samples a row, 1010 0101 | 00111, the padding bits set.
    const Image in = mask(13, 3, {0xA5, 0x3F});
    const struct {
        Target target;
        const std::type_info* engine;
    } cases[] = {
        {{u, 8, 255, 0}, &typeid(KEL_Convert1To8xNBitsEngine<unsigned char>)},
        {{u, 16, 65535, 0}, &typeid(KEL_Convert1To8xNBitsEngine<unsigned short>)},
        {{u, 8, -255, 255}, &typeid(KEL_Convert1To8xNBitsEngine<unsigned char>)},
        {{s, 8, 255, -128}, &typeid(KEL_Convert1To8xNBitsEngine<char>)},
    };
    for (const auto& c : cases) {
        const Target& t = c.target;
        const Converted expanded = convert(in, t);
        // Runs the from-1-bit conversion directly on the same image, past the choice of route, as
        // the reference.
        const Outcome direct = image_test::run(&in, [&](Job& job, KEL_Engine* p) {
            return KEL_ConvertDataTypeFrom1bit(job).engine(p, t.type, t.bits, t.scale, t.offset);
        });
        ASSERT_EQ(expanded.out.status, 0u) << expanded.out.message;
        EXPECT_EQ(*expanded.engine, *c.engine);
        EXPECT_EQ(expanded.out.image.bytes, direct.image.bytes);
    }
    // Worked out by hand from the bits: each 1 gives 255 and each 0 gives 0. This catches a
    // mistake shared by both engines, such as a reversed bit order.
    const std::vector<unsigned char> row = {255, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    const std::vector<unsigned char> out = convert(in, {u, 8, 255, 0}).out.image.bytes;
    // Only the 13 samples of the first row are compared.
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 13), row);
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

using namespace convert_test;

// Every route with each of its allocations failing in turn: the job records an error or gives
// the clean run's bytes, and nothing stays allocated once it is cleared.
TEST(ConvertDataTypeRoutes, AllocationFailuresLeakNothing) {
    // 300 samples are more than the 256 entries of an 8-bit table, so the table route is open to
    // this image.
    const Image gray8 = row_of(std::vector<unsigned char>(300, 77), u);
    const Image ten_bits = mask(10, 2, {0xB2, 0x7F});
    const struct {
        const char* name;
        const Image& in;
        Target target;
    } cases[] = {
        {"table", gray8, {u, 16, 257, 0}},     {"shift", gray8, {u, 8, 2, 0}},
        {"general", gray8, {s, 16, -3, 1}},    {"to 1 bit", gray8, {u, 1, 0.01, 0}},
        {"expansion", ten_bits, {u, 8, 255, 0}}, {"from 1 bit", ten_bits, {u, 32, 7, 0}},
        {"constant", ten_bits, {u, 1, 0, 1}},  {"inverted", ten_bits, {u, 1, -1, 1}},
    };
    for (const auto& c : cases) {
        // The undisturbed run supplies both the expected bytes and the size of the output buffer
        // used below.
        const Converted clean = convert(c.in, c.target);
        ASSERT_EQ(clean.out.status, 0u) << c.name;
        int failed = 0;
        // Each pass makes its own job and chain, so nothing left by one failure reaches the next.
        testing::for_each_allocation_failure([&](unsigned long n) {
            Job job;
            // Counted once the job exists, so that blocks it already holds are not taken for
            // leaks.
            const long baseline = job.memory_manager().live_blocks();
            std::vector<unsigned char> out(clean.out.image.bytes.size());
            {
                // The inner scope ends the header before the job is cleared and its blocks are
                // counted.
                KEL_Header header(job);
                c.in.describe(header);
                KEL_Engine* last = KEL_ReadByteArray(job).engine(header, c.in.bytes.data(),
                                                                 c.in.bytes.size(), nullptr);
                // Any step may give null after a failed allocation; the later steps are then
                // skipped and the check of the status decides.
                last = last != nullptr ? KEL_ConvertDataType(job).engine(
                                             last, c.target.type, c.target.bits,
                                             c.target.scale, c.target.offset)
                                       : nullptr;
                KEL_Engine* sink =
                    last != nullptr
                        ? KEL_WriteRawByteArray(job).engine(last, out.data(), out.size(), nullptr)
                        : nullptr;
                // Runs until execute returns false; the status below tells an error from a normal
                // end.
                while (sink != nullptr && sink->execute()) {
                }
            }
            if ((job.status().ext_code() & KEL_ERROR) != 0) {
                ++failed;
            } else {
                // A run that reports no error must have produced the full result, so a failure
                // swallowed on the way shows up here.
                EXPECT_EQ(out, clean.out.image.bytes) << c.name << ", allocation " << n;
            }
            job.clear();
            EXPECT_EQ(job.memory_manager().live_blocks(), baseline) << c.name << ", " << n;
        });
        // With no recorded error at all, the failures would never have reached this route and the
        // case would prove nothing.
        EXPECT_GT(failed, 0) << c.name;
    }
}

}  // namespace
}  // namespace kel
