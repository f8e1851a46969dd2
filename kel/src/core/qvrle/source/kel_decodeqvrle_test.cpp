// The run-length decode operation in a chain: documented lines, lines across source blocks,
// runs outside the line, short streams and what the operation hands back unchanged.

#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/internal/public/kel_convertendianqvrl.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using codec_test::Job;
using Bytes = std::vector<std::uint8_t>;
// Two of these in a row form one end-of-line pair.
constexpr std::uint32_t eol = 0xFFFFFFFFu;

// The value 1 becomes 01 00 00 00 by default and 00 00 00 01 when big_endian is set.
Bytes values_to_bytes(const std::vector<std::uint32_t>& values, bool big_endian = false) {
    Bytes bytes;
    for (std::uint32_t v : values) {
        for (int k = 0; k < 4; ++k) {
            const int shift = big_endian ? 24 - 8 * k : 8 * k;
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    return bytes;
}

KEL_Engine* decode(KEL_Manager& job, KEL_Engine* upstream) {
    return KEL_DecodeQVRLE(job).engine(upstream);
}

// Runs the stream through the endian conversion and then the decoder, so the same helper serves
// both byte orders. The conversion's engine is the decoder's upstream; if it is null, the decoder
// is not built.
codec_test::Result run(std::uint64_t width, std::uint64_t height, const Bytes& stream,
                       const KEL_EncodeType* code = KEL_EncodeType::qv_rle()) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, width, height, 1, 1, code);
    return codec_test::run(job, header, stream, [](KEL_Manager& m, KEL_Engine* up) {
        KEL_Engine* host = KEL_ConvertEndianQVRL(m).engine(up);
        return host == nullptr ? nullptr : decode(m, host);
    });
}

// The first pixel is the highest bit: runs 1-2 and 6-9 set 0x60 + 0x03 in the first byte and 0xC0
// in the second. Run ends are inclusive, so at width 10 the last valid end is 9 and an end of 10
// must fail. Rows finished before an error stay in the output, as the case with too few lines
// shows.
TEST(DecodeQVRLE, LinesBecomeRows) {
    struct Case {
        const char* name;
        std::uint64_t width;
        std::uint64_t height;
        std::vector<std::uint32_t> values;
        unsigned int status;
        Bytes rows;
    } cases[] = {
        {"width 10", 10, 1, {1, 2, 6, 9, eol, eol}, KEL_SUCCESS, {0x63, 0xC0}},
        {"empty line", 10, 2, {eol, eol, 0, 0, eol, eol}, KEL_SUCCESS, {0, 0, 0x80, 0}},
        {"run end equal to the width", 10, 1, {3, 10, eol, eol}, KEL_ERROR_INVALID_DATA, {}},
        {"fewer lines than the height", 10, 3, {1, 1, eol, eol}, KEL_ERROR_INVALID_DATA, {0x40, 0}},
        {"start after end", 10, 1, {0x7FFF0000u, 3, eol, eol}, KEL_ERROR_INVALID_DATA, {}},
        {"half a pair", 10, 1, {1, 2, eol}, KEL_ERROR_INVALID_DATA, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const codec_test::Result got = run(c.width, c.height, values_to_bytes(c.values));
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.bytes, c.rows);
        // Bad data is found while rows are decoded, so the message names execute() and not
        // initiate().
        if (c.status != KEL_SUCCESS) {
            EXPECT_STREQ(got.message.c_str(), "KEL_DecodeQVRLEEngine::execute()");
        }
    }
}

TEST(DecodeQVRLE, BigEndianStreamWithStartAfterEndStopsInsideTheRow) {
    // Before the check this wrote from byte start / 8, far past the 2-byte row (ASan).
    const codec_test::Result got =
        run(10, 2, values_to_bytes({1, 2, eol, eol, 0x7FFF0000u, 3, eol, eol}, true),
            KEL_EncodeType::qv_rle_be());
    EXPECT_EQ(got.status, KEL_ERROR_INVALID_DATA);
    // Only the first row comes out, with pixels 1 and 2 set; the bad second line adds no bytes.
    EXPECT_EQ(got.bytes, (Bytes{0x60, 0x00}));
}

TEST(DecodeQVRLE, LinesAcrossSourceBlocks) {
    // 24 bytes a line: with 4 KiB blocks some lines straddle two blocks.
    std::vector<std::uint32_t> values;
    Bytes rows;
    for (int y = 0; y < 300; ++y) {
        values.insert(values.end(), {1, 2, 5, static_cast<std::uint32_t>(9 + y % 7), eol, eol});
        // The end moves from 9 to 15, the last pixel of the row, so the second run always reaches
        // into the second byte.
        const std::uint32_t end = 9 + y % 7;
        // Pixels 1 and 2 are set here and the loop adds the second run. For y = 0 that is 5 to 9,
        // or 0x07C0, which gives 0x67C0 and the bytes 0x67, 0xC0.
        std::uint16_t bits = 0x6000;
        for (std::uint32_t x = 5; x <= end; ++x) {
            bits |= static_cast<std::uint16_t>(0x8000 >> x);
        }
        rows.push_back(static_cast<std::uint8_t>(bits >> 8));
        rows.push_back(static_cast<std::uint8_t>(bits));
    }
    const codec_test::Result got = run(16, 300, values_to_bytes(values));
    EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
    EXPECT_EQ(got.bytes, rows);
}

// Checks the operation by itself first, then what its engine accepts. Raw data passes through
// untouched, while another encoding or a width of 0x80000000 is refused, although that width still
// fits in 32 bits.
TEST(DecodeQVRLE, OperationContract) {
    Job job;
    KEL_DecodeQVRLE op(job);
    EXPECT_EQ(op.option(), nullptr);
    EXPECT_EQ(op.type(), KEL_EncodeType::qv_rle());
    // The two status checks below read what this call leaves in the job.
    EXPECT_EQ(op.engine(nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_DecodeQVRLE::engine()");
    struct Case {
        const char* name;
        std::uint64_t width;
        const KEL_EncodeType* code;
        unsigned int status;
        Bytes out;
    } cases[] = {
        {"raw comes back unchanged", 16, KEL_EncodeType::raw(), KEL_SUCCESS, {0xAB, 0xCD}},
        {"MH is refused by the engine", 16, KEL_EncodeType::mh(), KEL_ERROR_NOT_SUPPORTED, {}},
        {"width 0x80000000", 0x80000000ull, KEL_EncodeType::qv_rle(), KEL_ERROR_NOT_SUPPORTED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh job for each case, so that no status set by an earlier one can be read here.
        Job one;
        KEL_Header header(one);
        codec_test::describe(header, c.width, 1, 1, 1, c.code);
        // No endian conversion in this chain: the two bytes go straight to the operation, and they
        // are exactly one raw row of 16 pixels.
        const codec_test::Result got = codec_test::run(one, header, {0xAB, 0xCD}, &decode);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.bytes, c.out);
        if (c.status != KEL_SUCCESS) {
            // These refusals come before any row is decoded, hence initiate() in the message.
            EXPECT_STREQ(got.message.c_str(), "KEL_DecodeQVRLEEngine::initiate()");
        }
    }
}

}  // namespace
}  // namespace kel
