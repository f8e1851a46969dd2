// Byte order against numpy's byteswap(), the requests handed back, and the refusals.
#include "kel/src/core/convertendian/public/kel_convertendian.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/convertendian/public/kel_convertendianengine.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {
namespace {

using image_test::Image;
using image_test::Job;
using image_test::Outcome;
using Bytes = std::vector<unsigned char>;

// The defaults give 7 * 3 = 21 samples per row, which is 42 bytes at 16 bits.
Image rows_of(std::uint16_t bits, const KEL_DataType* type, Bytes bytes, std::uint64_t width = 7,
              std::uint16_t channels = 3) {
    Image in;
    in.width = width;
    in.bits = bits;
    in.channels = channels;
    // Needs width, bits and channels set first and bytes not yet moved. The division drops a
    // partial row, so callers pass whole rows.
    in.height = bytes.size() / in.row_bytes();
    in.type = type;
    in.color = channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray();
    in.bytes = std::move(bytes);
    return in;
}

// Takes an int so that tests can pass values by number, including 0 and 2, which must behave
// alike.
Outcome swap(const Image& in, int order) {
    return image_test::run(&in, [order](Job& job, KEL_Engine* p) {
        return KEL_ConvertEndian(job).engine(p, static_cast<KEL_Endian::EndianType>(order));
    });
}

TEST(ConvertEndian, MatchesNumpyByteswap) {
    const std::string dir = codec_test::scratch("byteswap");
    // The script supplies the pairs read below, N.in as input and N.out as the expected result for
    // N bits. MFP_SOURCE_DIR has to name the root of the source tree.
    codec_test::python(std::string(std::getenv("MFP_SOURCE_DIR")) +
                           "/kel/src/core/convertendian/source/byteswap_numpy.py",
                       {dir});
    const struct {
        std::uint16_t bits;
        const KEL_DataType* type;
    } cases[] = {{16, KEL_DataType::u_integer_id},
                 {32, KEL_DataType::floating_id},
                 {64, KEL_DataType::floating_id}};
    for (const auto& c : cases) {
        const std::string name = dir + "/" + std::to_string(c.bits);
        const Image in = rows_of(c.bits, c.type, codec_test::read_file(name + ".in"));
        // Any order but 1 means reversal, so both values must produce the same bytes.
        for (const int order : {0, 2}) {
            const Outcome out = swap(in, order);
            ASSERT_EQ(out.status, 0u) << c.bits << ": " << out.message;
            // Guards against a comparison with the untouched source: an engine must really have
            // been added.
            EXPECT_FALSE(out.passed_through);
            EXPECT_EQ(out.image.bytes, codec_test::read_file(name + ".out"))
                << c.bits << " bits, order " << order;
        }
    }
}

TEST(ConvertEndian, HandsBackWhatNeedsNoChange) {
    // One sample, 0x1234 as a little-endian host stores it. Order 1 hands the source back, order 0
    // gives the bytes 12 34.
    const Image wide = rows_of(16, KEL_DataType::s_integer_id, {0x34, 0x12}, 1, 1);
    EXPECT_TRUE(swap(wide, 1).passed_through);
    EXPECT_EQ(swap(wide, 0).image.bytes, (Bytes{0x12, 0x34}));
    // Order 0 would reverse wider samples, so the pass-through here comes from the width alone.
    for (const std::uint16_t bits : {1, 8}) {
        Image narrow = rows_of(bits, KEL_DataType::u_integer_id, {0x34}, 1, 1);
        EXPECT_TRUE(swap(narrow, 0).passed_through) << bits;
    }
}

// Builds an engine of one width for a header of another, as the operation never does.
class MismatchedEndian : public KEL_EngineCreator {
public:
    using KEL_EngineCreator::KEL_EngineCreator;
    // Always asks for the 32-bit engine and so gets past the width selection of the operation.
    // This is how the test reaches the width check inside initiate().
    KEL_Engine* engine(KEL_Engine* previous) {
        KEL_SrcBuffer* src = previous->src_buffer();
        KEL_DstBuffer* dst = manager().dst_buffer();
        using Engine = KEL_ConvertEndianEngine<unsigned int>;
        return add_engine(build<Engine>([&](Engine& e) {
                              return e.initiate(previous->header(), src, dst, KEL_Endian::big);
                          }),
                          src, dst);
    }
};

TEST(ConvertEndian, Refusals) {
    // Without an image there is no previous engine, and the operation must record a status instead
    // of reading a header.
    const Outcome none = image_test::run(nullptr, [](Job& job, KEL_Engine*) {
        return KEL_ConvertEndian(job).engine(nullptr, KEL_Endian::big);
    });
    EXPECT_EQ(none.status, KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(none.message, "KEL_ConvertEndian::engine()");
    EXPECT_EQ(none.file, "kel_convertendian");
    // The reported line is the constant line_no_source, not the position of the call in the
    // source.
    EXPECT_EQ(none.line, 63u);

    // A 16-bit source meets an engine for 4-byte samples, which would read past the 2 bytes of the
    // row if it were accepted.
    const Image wide = rows_of(16, KEL_DataType::u_integer_id, {0x34, 0x12}, 1, 1);
    const Outcome mismatch = image_test::run(
        &wide, [](Job& job, KEL_Engine* p) { return MismatchedEndian(job).engine(p); });
    // The refusal inside initiate() must leave the chain without an engine, and the status must
    // name the engine rather than the operation.
    EXPECT_FALSE(mismatch.built);
    EXPECT_EQ(mismatch.status, KEL_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(mismatch.message, "KEL_ConvertEndianEngine::initiate()");
    EXPECT_EQ(mismatch.file, "kel_convertendianengine");
    EXPECT_EQ(mismatch.line, 150u);
}

}  // namespace
}  // namespace kel
