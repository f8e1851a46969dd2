/*
 * Checks cropping of run-length pictures through KEL_Crop, from a built picture to the output
 * bytes, which lines_of() turns back into lines of start and end pairs. Fixed cases cover the
 * borders of the window, random pictures are compared with the result of a Python script, and
 * broken sources must end with an error and only the lines completed before it.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/core/crop/public/kel_crop.h"
#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using Lines = std::vector<std::vector<std::uint32_t>>;

// The output words as lines of pairs, without their end-of-line pairs; a line that does
// not end is kept as it is.
Lines lines_of(const std::vector<std::uint32_t>& words) {
    // One line is open from the start and each end-of-line pair opens another, so an empty row
    // still gets its own empty entry.
    Lines lines(1);
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        if (words[i] == 0xFFFFFFFFu && words[i + 1] == 0xFFFFFFFFu) {
            lines.emplace_back();
            continue;
        }
        lines.back().push_back(words[i]);
        lines.back().push_back(words[i + 1]);
    }
    // What is left in the last entry follows the final end-of-line pair and is dropped. For one
    // line {1, 2} the list is {{1, 2}, {}} before this step and {{1, 2}} after it; empty output
    // gives no lines.
    lines.pop_back();
    return lines;
}

crop_test::Output crop(const crop_test::Picture& p, unsigned long x, unsigned long y,
                       unsigned long w, unsigned long h) {
    return crop_test::run(
        p, [&](KEL_Manager& job, KEL_Engine* in) { return KEL_Crop(job).engine(in, x, y, w, h); });
}

TEST(CropQVRLE, ClipsAndShiftsRuns) {
    struct Case {
        const char* name;
        std::uint64_t width;
        Lines in;
        unsigned long x, y, w, h;
        Lines out;
    };
    // In the first case x 12 and width 20 keep columns 12 to 31. Run 0 to 4 lies left of them and
    // goes, 10 to 20 is cut to 12 to 20 and shifted to 0 to 8, and 30 to 40 is cut to 30 to 31 and
    // becomes 18 to 19.
    const Case cases[] = {
        {"the runs of the example", 48, {{0, 4, 10, 20, 30, 40}}, 12, 0, 20, 1, {{0, 8, 18, 19}}},
        {"ends at x - 1 and starts at x + width' are dropped",
         48,
         {{0, 11, 12, 12, 31, 31, 32, 40}},
         12,
         0,
         20,
         1,
         {{0, 0, 19, 19}}},
        {"a run ending at the width, cut clipped there", 48, {{40, 47}}, 10, 0, 100, 1, {{30, 37}}},
        {"rows above and below the window",
         48,
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
         2,
         1,
         46,
         2,
         {{1, 2}, {3, 4}}},
        {"an empty line stays one", 48, {{}, {20, 30}}, 0, 0, 10, 2, {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out =
            crop(crop_test::run_length_picture(c.width, c.in.size(), c.in), c.x, c.y, c.w, c.h);
        EXPECT_EQ(out.status, 0u) << out.message;
        EXPECT_EQ(lines_of(crop_test::words(out.bytes)), c.out);
        EXPECT_EQ(out.height, c.out.size());
    }
}

TEST(CropQVRLE, MatchesNumpyOnTheExpandedBitmap) {
    // The fixed seed makes the trials the same on each run.
    std::mt19937 rng(30);
    for (int trial = 0; trial < 12; ++trial) {
        const std::uint32_t width = 1 + rng() % 150;
        Lines lines(6);
        std::ostringstream text;
        for (auto& line : lines) {
            // Runs with gaps between them: the bitmap's runs are then the same runs.
            for (std::uint32_t s = rng() % 4; s < width; s += 2 + rng() % 9) {
                const std::uint32_t e =
                    std::min(width - 1, s + static_cast<std::uint32_t>(rng() % 7));
                line.insert(line.end(), {s, e});
                text << s << " " << e << " ";
                // The loop step adds at least 2 to this, so after a run ending at 6 the next
                // starts at 8 or later and column 7 stays blank.
                s = e;
            }
            text << "\n";
        }
        // x lies inside the picture, but x + w may pass its right edge, as with width 100, x 90
        // and w 50, so clipping there is tried as well.
        const unsigned long x = rng() % width;
        const unsigned long w = 1 + rng() % width;
        SCOPED_TRACE(::testing::Message() << "width " << width << " x " << x << " w " << w);
        const auto out =
            crop(crop_test::run_length_picture(width, lines.size(), lines), x, 0, w, lines.size());
        ASSERT_EQ(out.status, 0u) << out.message;
        const std::string in_path = crop_test::scratch("runs.in");
        const std::string expected_path = crop_test::scratch("runs.expected");
        const std::string t = text.str();
        crop_test::write_file(in_path, std::vector<unsigned char>(t.begin(), t.end()));
        // The script reads the runs as text, one line per row, and leaves its expected runs in the
        // second file.
        crop_test::numpy({"runs", in_path, expected_path, std::to_string(width), std::to_string(x),
                          std::to_string(w)});
        const auto expected = crop_test::read_file(expected_path);
        std::istringstream reference(std::string(expected.begin(), expected.end()));
        std::string line;
        for (const auto& got : lines_of(crop_test::words(out.bytes))) {
            ASSERT_TRUE(std::getline(reference, line));
            // A blank text line gives an empty list, which is what a row without runs must match.
            std::istringstream values(line);
            std::vector<std::uint32_t> want;
            for (std::uint32_t v = 0; values >> v;) {
                want.push_back(v);
            }
            EXPECT_EQ(got, want);
        }
    }
}

TEST(CropQVRLE, FaultsEndTheOutputWithTheirStatus) {
    struct Case {
        const char* name;
        crop_test::Picture picture;
        unsigned long y, h;
        Lines out;
        const char* message;
    };
    // The header promises 5 lines, the stream holds 3.
    const crop_test::Picture short_source =
        crop_test::run_length_picture(20, 5, {{1, 1}, {2, 3}, {4, 5}});
    crop_test::Picture odd_block = crop_test::run_length_picture(20, 2, {{2, 3}});
    // One run and its end-of-line pair take 16 bytes; four more make 20, which is no multiple of
    // the 8 bytes of a pair.
    odd_block.samples.resize(odd_block.samples.size() + 4, 0);
    // With y 4 the source runs out while the rows above the window are still being read, and that
    // must fail just as a loss inside the window does.
    const Case cases[] = {
        {"source ends inside the window",
         short_source,
         1,
         4,
         {{2, 3}, {4, 5}},
         "KEL_CropQVRLEEngine::execute()"},
        {"source ends above the window", short_source, 4, 1, {}, "KEL_CropQVRLEEngine::execute()"},
        {"run ending before it starts",
         crop_test::run_length_picture(20, 2, {{5, 3}, {}}),
         0,
         2,
         {},
         "KEL_CropQVRLEEngine::execute()"},
        {"block of 4 bytes",
         odd_block,
         0,
         2,
         {},
         "KEL_QVRLELineBase::get_next_line() - invalid src_buffer's block bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = crop(c.picture, 1, c.y, 10, c.h);
        EXPECT_EQ(out.status, KEL_ERROR_INVALID_DATA);
        EXPECT_EQ(out.message, c.message);
        // Only the lines really there, shifted by x 1; no empty line is made up.
        Lines shifted = c.out;
        for (auto& line : shifted) {
            // Subtracting x is enough here, because the expected runs lie wholly within the kept
            // columns 1 to 10.
            for (auto& v : line) {
                v -= 1;
            }
        }
        EXPECT_EQ(lines_of(crop_test::words(out.bytes)), shifted);
    }
}

}  // namespace
}  // namespace kel
