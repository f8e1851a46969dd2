// Inversion of run-length lines: the gaps become the runs, inside the width.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/operation/public/kel_not.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

namespace kel {
namespace {

using Line = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Lines = std::vector<Line>;

// Writes each run as two 32-bit values, first and last pixel inclusive, and closes each line with
// a pair of 0xFFFFFFFF. {{2, 4}, {7, 7}} becomes 2 4 7 7 and the end pair, 24 bytes; an empty line
// is the end pair alone, 8 bytes.
std::vector<std::uint8_t> encode(const Lines& lines) {
    std::vector<std::uint32_t> values;
    for (const Line& line : lines) {
        for (const auto& [s, e] : line) {
            values.insert(values.end(), {s, e});
        }
        values.insert(values.end(), {0xFFFFFFFFu, 0xFFFFFFFFu});
    }
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The lines of a qv_rle byte stream; a stream that stops inside a line gives an extra
// line holding a (0, 0) marker run so that the test sees it.
Lines decode(const std::vector<std::uint8_t>& bytes) {
    Lines lines;
    Line line;
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        std::uint32_t pair[2];
        std::memcpy(pair, bytes.data() + at, 8);
        // The first value alone marks the end pair; the second is not looked at.
        if (pair[0] == 0xFFFFFFFFu) {
            lines.push_back(line);
            line.clear();
        } else {
            line.emplace_back(pair[0], pair[1]);
        }
    }
    // A stream cut exactly between lines leaves line empty and a size divisible by 8, so it adds
    // no marker and just counts fewer lines.
    if (!line.empty() || bytes.size() % 8 != 0) {
        lines.push_back({{0, 0}});
    }
    return lines;
}

// Applies KEL_Not as many times as asked, each engine reading the one before. The height is the
// number of lines, and the manager is taken by its base type so that the fault-injecting job fits
// too.
codec_test::Result invert(KEL_Manager& job, std::uint64_t width, const Lines& lines, int times) {
    KEL_Header header(job);
    codec_test::describe(header, width, lines.size(), 1, 1, KEL_EncodeType::qv_rle());
    return codec_test::run(job, header, encode(lines), [times](KEL_Manager& m, KEL_Engine* p) {
        // Stopping at null keeps a failed build from being followed by KEL_Not's own
        // missing-source status.
        for (int i = 0; i < times && p != nullptr; ++i) {
            p = KEL_Not(m).engine(p);
        }
        return p;
    });
}

// With width 10 the last pixel is 9. For {2, 4}, {7, 7} the gaps are 0-1, 5-6 and the tail 8-9.
// Touching runs {2, 4}, {5, 6} leave no empty gap between them, {7, 10} is cut at 9 and so leaves
// no tail, and {10, 10} lies wholly outside, which makes the line one run 0-9.
TEST(NotQVRLE, GapsBecomeRunsInsideTheWidth) {
    const Lines in = {
        {{2, 4}, {7, 7}},
        {{0, 3}},
        {},
        {{0, 9}},
        {{5, 9}},
        {{0, 0}},
        {{9, 9}},
        // Registration lets these through: runs that touch and runs at the width itself.
        {{2, 4}, {5, 6}},
        {{7, 10}},
        {{10, 10}},
        {{0, 4}, {5, 10}},
        {{3, 3}, {4, 4}, {9, 10}},
    };
    const Lines out = {
        {{0, 1}, {5, 6}, {8, 9}}, {{4, 9}}, {{0, 9}}, {}, {{0, 4}},         {{1, 9}}, {{0, 8}},
        {{0, 1}, {7, 9}},         {{0, 6}}, {{0, 9}}, {}, {{0, 2}, {5, 8}},
    };
    codec_test::Job job;
    const codec_test::Result r = invert(job, 10, in, 1);
    EXPECT_EQ(r.status, 0u) << r.message;
    EXPECT_EQ(decode(r.bytes), out);
}

// Each row of the script's output is width, runs and inverted runs, split by bars. Twice gives a
// line back only if its runs neither touch nor pass the width: {2, 4}, {5, 6} would return as {2,
// 6}.
TEST(NotQVRLE, MatchesNumpyAndTwiceGivesTheLineBack) {
    const std::string script =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/kel/src/core/operation/source/not_numpy.py";
    std::istringstream rows(codec_test::python(script, {"25", "300"}));
    std::string row;
    int checked = 0;
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::string width, a, inverse;
        std::getline(fields, width, '|');
        std::getline(fields, a, '|');
        std::getline(fields, inverse, '|');
        // Takes the numbers in pairs; an empty field gives a line without runs.
        const auto parse = [](const std::string& text) {
            std::istringstream in(text);
            Line line;
            std::uint32_t s = 0, e = 0;
            while (in >> s >> e) {
                line.emplace_back(s, e);
            }
            return line;
        };
        const Line line = parse(a);
        codec_test::Job once_job, twice_job;
        const codec_test::Result once = invert(once_job, std::stoul(width), {line}, 1);
        const codec_test::Result twice = invert(twice_job, std::stoul(width), {line}, 2);
        EXPECT_EQ(decode(once.bytes), Lines{parse(inverse)}) << row;
        EXPECT_EQ(decode(twice.bytes), Lines{line}) << row;
        ++checked;
    }
    // Without this count a script that printed nothing would pass, as the loop would not run.
    EXPECT_EQ(checked, 300);
}

// The second line's runs go backwards, and the refusal also costs the valid first line. The engine
// must take an empty line together with an error status as a failed read; otherwise it would write
// a full run 0-9.
TEST(NotQVRLE, LinesTheStoreRefusesEndTheStreamWithoutOutput) {
    codec_test::Job job;
    const codec_test::Result r = invert(job, 10, {{{1, 1}}, {{5, 6}, {2, 3}}}, 1);
    EXPECT_EQ(r.status, KEL_ERROR_INVALID_DATA);
    EXPECT_EQ(r.message, "KEL_QVRLEBuffer::regist_runarray()");
    EXPECT_TRUE(r.bytes.empty());
}

// Repeats the job under injected allocation failures. The engine sizes a block for the longest
// possible line, so whatever was written before a failure must be a run of whole, correct lines
// from the top.
TEST(NotQVRLE, MemoryFailuresLeaveOnlyWholeLines) {
    using FaultJob = KEL_ManagerImpl<testing::FaultInjectingMemoryManager, KEL_FirstErrorHandler,
                                     KEL_BlockWorkflow>;
    Lines in;
    for (std::uint32_t y = 0; y < 12; ++y) {
        Line line;
        for (std::uint32_t x = y % 3; x + 1 < 200; x += 2 + y % 4) {
            line.emplace_back(x, x);
        }
        in.push_back(line);
    }
    codec_test::Job clean_job;
    const Lines expected = decode(invert(clean_job, 200, in, 1).bytes);
    ASSERT_EQ(expected.size(), in.size());
    int failures = 0;
    testing::for_each_allocation_failure([&](unsigned long) {
        FaultJob job;
        const codec_test::Result r = invert(job, 200, in, 1);
        const Lines got = decode(r.bytes);
        // Must come before the comparison, whose end iterator would otherwise run past expected.
        ASSERT_LE(got.size(), expected.size());
        EXPECT_EQ(got, Lines(expected.begin(), expected.begin() + static_cast<long>(got.size())));
        // Missing lines are allowed only together with an error status.
        if (got.size() < expected.size()) {
            EXPECT_NE(r.status & KEL_ERROR, 0u);
            ++failures;
        }
    });
    // At least one failure must have shortened the output, or the checks above proved nothing.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace kel
