// The run-length line codec: the documented lines, bits past the width, runs outside the line
// and the bounded line array.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kel/src/core/QVCCITT/public/QVRLEDecoder.h"
#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"

namespace {

using Values = std::vector<std::uint32_t>;
constexpr std::uint32_t eol = qvrle_eol;

// Accepts every value, so these tests never see an encoder fail on its stream.
struct VectorOut : QVRLEEncoder::DataOutStream {
    Values values;
    bool put(std::uint32_t v) override {
        values.push_back(v);
        return true;
    }
};

struct VectorIn : QVRLEDecoder::DataInStream {
    explicit VectorIn(Values v) : values(std::move(v)) {}
    Values values;
    // Counts the values handed out, so a test can check that a decoder stopped right after the
    // end-of-line pair.
    std::size_t at = 0;
    bool get(std::uint32_t& v) override {
        if (at >= values.size()) {
            return false;
        }
        v = values[at++];
        return true;
    }
};

// A failed encode is reported without stopping the test; the values written up to then are still
// returned.
Values encode(std::uint32_t width, const std::vector<unsigned char>& row) {
    VectorOut out;
    QVRLEEncoder encoder(&out, width);
    EXPECT_TRUE(encoder.encode(row.data()));
    return out.values;
}

// Width 10 with 0x63 0xC0 is 01100011 11, so the ones are pixels 1..2 and 6..9. With 0xFF as the
// second byte the six extra ones lie past the width and must not lengthen the last run.
TEST(QVRLEEncoder, DocumentedLines) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::vector<unsigned char> row;
        Values values;
    } cases[] = {
        {"width 10", 10, {0x63, 0xC0}, {1, 2, 6, 9, eol, eol}},
        {"bits past the width", 10, {0x63, 0xFF}, {1, 2, 6, 9, eol, eol}},
        {"all 0", 40, {0, 0, 0, 0, 0}, {eol, eol}},
        {"all 1, width 40", 40, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 39, eol, eol}},
        {"across a group boundary", 64, {0, 0, 0, 0x0F, 0xF0, 0, 0, 0}, {28, 35, eol, eol}},
        {"whole group then part", 40, {0xFF, 0xFF, 0xFF, 0xFF, 0xC1}, {0, 33, 39, 39, eol, eol}},
        {"width 32 all 1", 32, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 31, eol, eol}},
        {"width 1", 1, {0xFF}, {0, 0, eol, eol}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.width, c.row), c.values);
    }
    VectorOut out;
    // The longest line alternates ones and zeros starting with a one: 5 runs at width 10 give 10
    // values plus the end-of-line pair, 12 in all; width 11 has room for a sixth run and needs 14.
    EXPECT_EQ(QVRLEEncoder(&out, 10).max_size(), 12u);
    EXPECT_EQ(QVRLEEncoder(&out, 11).max_size(), 14u);
}

TEST(QVRLEDecoder, RunsInsideAndOutsideTheLine) {
    struct Case {
        const char* name;
        Values values;
        bool ok;
        int status;
        std::vector<unsigned char> row;
    } cases[] = {
        {"width 10 line", {1, 2, 6, 9, eol, eol}, true, 1, {0x63, 0xC0}},
        {"(3, 9) sets the last bits", {3, 9, eol, eol}, true, 1, {0x1F, 0xC0}},
        {"(1, 2) inside one byte", {1, 2, eol, eol}, true, 1, {0x60, 0x00}},
        {"(3, 10) ends past the width", {3, 10, eol, eol}, false, -3, {}},
        {"start after end", {9, 2, eol, eol}, false, -3, {}},
        {"start far past the row", {0x7FFFFFF0, 3, eol, eol}, false, -3, {}},
        {"stream ends", {1, 2}, false, -2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorIn in(c.values);
        QVRLEDecoder decoder(&in, 10);
        // Stale ones in the row show whether the decoder also clears the pixels between runs.
        std::vector<unsigned char> row(2, 0xAA);
        EXPECT_EQ(decoder.decode(row.data()), c.ok);
        EXPECT_EQ(decoder.status, c.status);
        if (c.ok) {
            EXPECT_EQ(row, c.row);
        }
        // The same for a line in memory (no stream failure there).
        if (c.status != -2) {
            // The line decoder is given no value count, so it relies on the end-of-line pair or a
            // refused run to stop. The case that holds just 1, 2 has neither and would be read
            // past its array.
            QVRLELineDecoder line(c.values.data(), 10);
            EXPECT_EQ(line.decode(row.data()), c.ok);
            EXPECT_EQ(line.status, c.status);
        }
    }
}

TEST(QVRLELineDecoder, RunsOutOfOrderAreRefused) {
    // Without the order rule a line missing its end-of-line pair would be read on and on.
    const Values values{5, 6, 1, 2, eol, eol};
    // The run 1..2 starts before the end of 5..6, which is enough to refuse the line although both
    // runs fit the width.
    QVRLELineDecoder line(values.data(), 10);
    std::vector<unsigned char> row(2);
    EXPECT_FALSE(line.decode(row.data()));
    EXPECT_EQ(line.status, -3);
    // Runs may touch: 3 directly follows the end at 2, and pixels 1..4 together give 0x78.
    const Values touching{1, 2, 3, 4, eol, eol};
    QVRLELineDecoder ok(touching.data(), 10);
    EXPECT_TRUE(ok.decode(row.data()));
    EXPECT_EQ(row, (std::vector<unsigned char>{0x78, 0x00}));
}

TEST(QVRLE, BadArgumentsAndTheStickyStatus) {
    VectorOut out;
    QVRLEEncoder encoder(&out, 0);
    EXPECT_EQ(encoder.status, -1);
    unsigned char row[4] = {};
    // The constructor's -1 does not stay as it was: using the object anyway turns it into -10.
    EXPECT_FALSE(encoder.encode(row));
    EXPECT_EQ(encoder.status, -10);
    VectorIn in({eol, eol});
    QVRLEDecoder decoder(&in, 0);
    EXPECT_EQ(decoder.status, -1);
    EXPECT_FALSE(decoder.decode(row));
    EXPECT_EQ(decoder.status, -10);
    // The smallest width that is negative as a signed 32-bit number.
    QVRLEDecoder wide(&in, 0x80000000u);
    EXPECT_EQ(wide.status, -1);
    QVRLEEncoder fine(&out, 8);
    // A null row fails with -1 even on a well-formed encoder, and after reset the same object
    // encodes again.
    EXPECT_FALSE(fine.encode(nullptr));
    EXPECT_EQ(fine.status, -1);
    fine.reset();
    EXPECT_TRUE(fine.encode(row));
}

TEST(QVRLELine, AppendStopsAtTheArraysCapacity) {
    std::uint32_t values[6] = {};
    // The line is told of 4 of the 6 elements, so a write past its capacity would land in
    // values[4], where the test can see it.
    QVRLELine line(values, 4);
    EXPECT_TRUE(line.append(1, 2));
    EXPECT_TRUE(line.append(eol, eol));
    // A refused pair leaves the count at 4, so the values already stored remain usable.
    EXPECT_FALSE(line.append(5, 6));
    EXPECT_EQ(line.status, -2);
    EXPECT_EQ(line.count, 4u);
    EXPECT_EQ(values[4], 0u);  // nothing written past the capacity
    std::uint32_t small[2] = {};
    QVRLELine target(small, 2);
    // Four values do not fit a capacity of two.
    EXPECT_FALSE(target.copy(line));
    std::uint32_t big[4] = {};
    QVRLELine copy(big, 4);
    // The source still carries -2 from its refused append, and copying its values succeeds all the
    // same.
    EXPECT_TRUE(copy.copy(line));
    EXPECT_EQ(big[1], 2u);
    EXPECT_EQ(copy.count, 4u);
    line.reset();
    EXPECT_EQ(line.status, 1);
    EXPECT_EQ(line.count, 0u);
}

TEST(QVRLE, RandomRowsRoundTrip) {
    // The fixed seed gives the same rows on every run, so a failing width can be reproduced.
    std::mt19937 rng(18);
    for (std::uint32_t width = 1; width <= 300; ++width) {
        std::vector<unsigned char> row((width + 7) / 8);
        for (auto& b : row) {
            // About a third of the bytes are 0xFF and two ninths are 0, which makes runs that
            // cross bytes and whole 32-pixel groups; the others are random and give short runs.
            b = static_cast<unsigned char>(rng() % 3 == 0 ? 0xFF : rng() % 3 == 0 ? 0 : rng());
        }
        const Values values = encode(width, row);
        VectorIn in(values);
        QVRLEDecoder decoder(&in, width);
        // The fill is neither all ones nor all zeros, so a byte the decoder leaves untouched is
        // likely to show up in the comparison.
        std::vector<unsigned char> back(row.size(), 0x55);
        ASSERT_TRUE(decoder.decode(back.data())) << width;
        if (width % 8 != 0) {
            // The random padding bits are not coded and come back as 0, so they are cleared before
            // comparing: width 10 shifts by 6 and keeps the top two bits, mask 0xC0. Without the
            // check above, a multiple of 8 would shift by 8 and wipe a whole byte of pixels.
            row.back() &= static_cast<unsigned char>(0xFF << (8 - width % 8));
        }
        EXPECT_EQ(back, row) << width;
        // The decoder has taken the end-of-line pair and nothing is left over.
        EXPECT_EQ(in.at, values.size());
        EXPECT_LE(values.size(), QVRLEEncoder(nullptr, width).max_size() + 0u);
    }
}

// The in-memory line decoder fills whole 64-pixel words; rows of long and short runs across
// word and byte boundaries, every width up to 300, come out as the stream decoder's.
TEST(QVRLELineDecoder, RowsEqualTheStreamDecoders) {
    std::mt19937 rng(29);
    for (std::uint32_t width = 1; width <= 300; ++width) {
        std::vector<unsigned char> row((width + 7) / 8);
        for (auto& b : row) {
            // Half the bytes are 0xFF here, more than in the round trip above, for longer runs of
            // ones.
            b = static_cast<unsigned char>(rng() % 2 == 0 ? 0xFF : rng() % 3 == 0 ? 0 : rng());
        }
        const Values values = encode(width, row);
        VectorIn in(values);
        std::vector<unsigned char> expected(row.size(), 0x55);
        ASSERT_TRUE(QVRLEDecoder(&in, width).decode(expected.data())) << width;
        // 0xAA is the complement of the 0x55 used for the other row, so a byte that neither
        // decoder writes differs between the two.
        std::vector<unsigned char> got(row.size(), 0xAA);
        ASSERT_TRUE(QVRLELineDecoder(values.data(), width).decode(got.data())) << width;
        EXPECT_EQ(got, expected) << width;
    }
}

}  // namespace
