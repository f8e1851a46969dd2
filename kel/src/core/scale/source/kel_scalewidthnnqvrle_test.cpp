// Nearest neighbour on run-length lines: the documented lines, agreement with raw nearest
// neighbour of the expanded lines, runs that reach the width, and the widths it refuses.

#include "kel/src/core/scale/public/kel_scalewidthnnqvrle.h"

#include <gtest/gtest.h>

#include <random>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"
#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;
using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Lines = std::vector<Runs>;
// A pair of these values closes a line, so decode() can tell it from a run by the first value
// alone.
constexpr std::uint32_t eol = 0xFFFFFFFFu;

// Each run becomes two 32-bit values, its first and its last pixel, both inclusive. A single line
// with the run 1..2 is stored as 1, 2, eol, eol, and an empty line as just eol, eol.
Bytes encode(const Lines& lines) {
    std::vector<std::uint32_t> values;
    for (const Runs& line : lines) {
        for (const auto& [s, e] : line) {
            values.insert(values.end(), {s, e});
        }
        values.insert(values.end(), {eol, eol});
    }
    return to_bytes(values);
}

Lines decode(const Bytes& bytes) {
    Lines lines(1);
    const std::vector<std::uint32_t> values = from_bytes<std::uint32_t>(bytes);
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
        if (values[i] == eol) {
            lines.emplace_back();
        } else {
            lines.back().emplace_back(values[i], values[i + 1]);
        }
    }
    // Each end of line opens the next one, so after the last there is an empty line too many.
    // Without this step a single encoded line would decode as two.
    lines.pop_back();
    return lines;
}

// lines of width w -> run-length nearest neighbour to width -> lines (or raw rows).
codec_test::Result scale_lines(std::uint64_t w, const Lines& lines, unsigned long width,
                               bool to_raw = false) {
    Job job;
    KEL_Header header(job);
    describe(header, w, lines.size(), 1, 1, KEL_DataType::u_integer_id, KEL_EncodeType::qv_rle());
    return run(job, header, encode(lines), [width, to_raw](KEL_Manager& m, KEL_Engine* up) {
        KEL_Engine* scaled = KEL_ScaleWidthNNQVRLE(m).engine(up, width);
        // Decoding to raw rows allows a byte comparison with the raw operation. A null engine is
        // returned as it is, so a refusal by the scaling step is not passed on to the decoder.
        return to_raw && scaled != nullptr ? KEL_DecodeQVRLE(m).engine(scaled) : scaled;
    });
}

// In the first case, 8 -> 4, run 1..1 rounds to the empty range [1, 1), 3..4 to [2, 3) and 6..6 to
// [3, 4); the last two touch and become 2..3. In 9 -> 2, run 8..8 starts at 2 after rounding and
// its end is capped at the width 2, so it vanishes like the others.
TEST(ScaleWidthNNQVRLE, DocumentedLines) {
    const struct {
        const char* name;
        std::uint64_t from;
        unsigned long to;
        Runs in;
        Runs out;
    } cases[] = {
        {"vanish and merge", 8, 4, {{1, 1}, {3, 4}, {6, 6}}, {{2, 3}}},
        {"growing", 4, 8, {{0, 0}, {2, 3}}, {{0, 1}, {4, 7}}},
        {"every run vanishes", 9, 2, {{1, 1}, {3, 3}, {8, 8}}, {}},
        {"gap kept", 12, 6, {{0, 3}, {8, 11}}, {{0, 1}, {4, 5}}},
        {"empty line", 5, 11, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same line is given twice, so anything left over from the first line would spoil the
        // second.
        const codec_test::Result got = scale_lines(c.from, {c.in, c.in}, c.to);
        EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
        EXPECT_EQ(decode(got.bytes), (Lines{c.out, c.out}));
    }
}

// The pixels of lines as raw 1-bit rows.
Bytes expand(std::uint64_t width, const Lines& lines) {
    const std::uint64_t row = (width + 7) / 8;
    Bytes rows(row * lines.size());
    for (std::size_t y = 0; y < lines.size(); ++y) {
        for (const auto& [s, e] : lines[y]) {
            for (std::uint64_t x = s; x <= e && x < width; ++x) {
                // The leftmost pixel is the most significant bit: pixel 10 sets 0x80 >> 2 = 0x20
                // in byte 1 of its row.
                rows[y * row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return rows;
}

// Lines may start with a gap of up to two pixels; runs are one to six pixels long and the last one
// is cut at the line's end. Starts ascend and runs do not overlap.
Lines random_lines(std::uint64_t width, std::size_t height, std::mt19937& rng) {
    Lines lines(height);
    for (Runs& line : lines) {
        std::uint64_t x = rng() % 3;
        while (x < width) {
            const std::uint64_t end = std::min<std::uint64_t>(width - 1, x + rng() % 6);
            line.emplace_back(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(end));
            x = end + 1 + rng() % 7;  // touching runs too
        }
    }
    return lines;
}

// A centre lies at (2i + 1) * from / (2 * to). For it to be a whole number k, (2i + 1) * from
// would have to equal 2 * to * k, but an odd number cannot equal an even one. Without such ties,
// rounding run ends and picking the pixel under the centre agree. The fixed seed makes a failure
// repeatable.
TEST(ScaleWidthNNQVRLE, AgreesWithRawNearestNeighbourForOddWidths) {
    // With an odd source width no output centre falls on a pixel boundary.
    std::mt19937 rng(114);
    for (std::uint64_t from : {1, 7, 31, 99, 641}) {
        for (unsigned long to : {1ul, 3ul, 10ul, 64ul, 200ul, 999ul, 1282ul}) {
            SCOPED_TRACE(::testing::Message() << from << " -> " << to);
            const Lines lines = random_lines(from, 6, rng);
            const codec_test::Result got = scale_lines(from, lines, to, true);
            Job job;
            KEL_Header header(job);
            describe(header, from, lines.size(), 1, 1);
            // The raw side is not one code path: width 1, and 641 -> 1282, are whole multiples and
            // go to replication, while most other pairs use the gathering engine.
            const codec_test::Result want =
                run_op<KEL_ScaleWidthNN>(job, header, expand(from, lines), to);
            ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
            EXPECT_EQ(got.bytes, want.bytes);
        }
    }
}

// For 8 -> 16 the run 5..8 is cut to 5..7, which gives the range [10, 16) and so 10..15. For 8 ->
// 4 the run 6..8 becomes [3, 4), with its end capped at the output width.
TEST(ScaleWidthNNQVRLE, RunsReachingTheWidthGiveWellFormedLines) {
    // Registration lets an index equal to the width through: such a run ends at the last
    // pixel and one starting there lies outside the line.
    const struct {
        std::uint64_t from;
        unsigned long to;
        Runs in;
        Runs out;
    } cases[] = {
        {8, 16, {{5, 8}}, {{10, 15}}},
        {8, 16, {{2, 3}, {8, 8}}, {{4, 7}}},
        {8, 4, {{0, 1}, {6, 8}}, {{0, 0}, {3, 3}}},
        {5, 3, {{5, 5}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        const codec_test::Result got = scale_lines(c.from, {c.in}, c.to);
        EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
        const Lines lines = decode(got.bytes);
        EXPECT_EQ(lines, Lines{c.out});
        // Checked apart from the expected runs: an end before its start, or at the width or
        // beyond, would make the line malformed whatever the table says.
        for (const auto& [s, e] : lines[0]) {
            EXPECT_LE(s, e);
            EXPECT_LT(e, c.to);
        }
    }
}

// The engine is driven directly here, so the refusals come from the initiate() step, whose message
// names KEL_ScaleWidthQVRLEEngine rather than the engine under test. The last two target widths
// bracket the limit from below and from zero.
TEST(ScaleWidthNNQVRLE, WidthsAndInputsRefused) {
    const struct {
        const char* name;
        std::uint64_t from;
        unsigned long to;
        const KEL_EncodeType* code;
        unsigned int status;
    } cases[] = {
        // Output runs are 32-bit indexes, as the source's are.
        {"target width 2^32", 8, 1ul << 32, KEL_EncodeType::qv_rle(), KEL_ERROR_NOT_SUPPORTED},
        {"source width 2^32", 1ull << 32, 8, KEL_EncodeType::qv_rle(), KEL_ERROR_NOT_SUPPORTED},
        {"raw source", 8, 4, KEL_EncodeType::raw(), KEL_ERROR_NOT_SUPPORTED},
        {"width 0", 8, 0, KEL_EncodeType::qv_rle(), KEL_ERROR_INVALID_PARAM},
        {"target width 2^32 - 1", 8, 0xFFFFFFFFul, KEL_EncodeType::qv_rle(), KEL_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, c.from, 1, 1, 1, KEL_DataType::u_integer_id, c.code);
        // No lines are supplied, as only the setup is tested.
        RowSource src(job, {});
        testing::RecordingDstBuffer dst(job, 1);
        bool ok = false;
        auto* engine = initiated<KEL_ScaleWidthNNQVRLEEngine>(job, header, src, dst, ok, c.to);
        EXPECT_EQ(ok, c.status == KEL_SUCCESS);
        EXPECT_EQ(job.status().ext_code(), c.status);
        if (c.status != KEL_SUCCESS) {
            EXPECT_STREQ(job.status().message(), "KEL_ScaleWidthQVRLEEngine::initiate()");
            EXPECT_STREQ(job.status().file_name(), "kel_scalewidthqvrleengine.cpp");
        }
        engine->destroy();
    }
    Job job;
    EXPECT_EQ(KEL_ScaleWidthNNQVRLE(job).engine(nullptr, 3), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_ScaleWidthNNQVRLE::engine()");

    Job same;
    KEL_Header header(same);
    describe(header, 8, 1, 1, 1, KEL_DataType::u_integer_id, KEL_EncodeType::qv_rle());
    const Bytes line = encode({{{1, 2}}});
    KEL_Engine* src = KEL_ReadByteArray(same).engine(header, line.data(), line.size(), nullptr);
    // An operation made with create() has to be destroyed by its user, unlike the temporaries used
    // elsewhere in these tests.
    auto* op = KEL_ScaleWidthNNQVRLE::create(same);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->engine(src, 8), src);
    op->destroy();
}

}  // namespace
}  // namespace kel
