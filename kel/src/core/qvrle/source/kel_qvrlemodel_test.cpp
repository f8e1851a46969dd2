// The run-length line model: registration of a stream, the line reader, AND and OR (against
// numpy), iterators and writing lines into destination blocks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/core/qvrle/public/kel_qvrleline.h"
#include "kel/src/core/qvrle/public/kel_qvrlerunvector.h"
#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using codec_test::Job;
using Values = std::vector<std::uint32_t>;
using Pairs = std::vector<qvrle::Pair>;
using LineIterator = KEL_QVRLEBufferBase::LineIterator;
// A pair that starts with this word closes a line, so the streams below end each line with eol,
// eol.
constexpr std::uint32_t eol = 0xFFFFFFFFu;

std::vector<std::uint8_t> bytes_of(const Values& values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A qv_rle stream in a job, read through a byte-array source with the given reader blocks.
struct Stream {
    // A block of 0 keeps the block size the reader chose itself; other values force lines to break
    // at chosen places.
    Stream(std::uint64_t width, std::uint64_t height, const Values& values, unsigned long block)
        : header(job), bytes(bytes_of(values)) {
        codec_test::describe(header, width, height, 1, 1, KEL_EncodeType::qv_rle());
        KEL_ReadByteArray read(job);
        // The reader is given a pointer into bytes, which is why the stream keeps them as a
        // member.
        KEL_Engine* source = read.engine(header, bytes.data(), bytes.size(), nullptr);
        src = source == nullptr ? nullptr : source->src_buffer();
        if (src != nullptr && block != 0) {
            src->block_bytes(block);
        }
    }
    // No engine owns the reader here: the test gives it back.
    ~Stream() { kel_destroy(src); }
    // A copy would destroy the same src a second time.
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Declared before header, which is constructed from it, and therefore also destroyed after it.
    // The destructor body gives src back while both still exist.
    Job job;
    KEL_Header header;
    std::vector<std::uint8_t> bytes;
    KEL_SrcBuffer* src = nullptr;
};

// Takes the iterator by value, so rewinding it to collect the whole line does not move the
// caller's one.
Pairs line_of(LineIterator it) {
    Pairs pairs;
    for (it.to_begin(); !it.is_end(); it++) {
        pairs.push_back(*it);
    }
    return pairs;
}

// Each row feeds one stream to a new buffer and expects either the exact runs of its lines or a
// refusal with the invalid-data status.
TEST(QVRLEBuffer, RegistrationTable) {
    struct Case {
        const char* name;
        std::uint64_t width;
        std::uint64_t height;
        Values values;
        // Reader block size in bytes, 0 for the default. With 16, the row "line across blocks" is
        // read as (1, 2), (4, 5), then (7, 8) and the line end, then (9, 9) and its line end.
        unsigned long block;
        bool ok;
        // Expected runs by line; left empty for refused streams, which are judged by status and
        // message instead.
        std::vector<Pairs> lines;
    } cases[] = {
        {"index equal to the width", 10, 1, {5, 10, eol, eol}, 0, true, {{{5, 10}}}},
        {"touching runs", 10, 1, {1, 2, 3, 4, eol, eol}, 0, true, {{{1, 2}, {3, 4}}}},
        {"empty line, width-1 line", 1, 2, {eol, eol, 0, 0, eol, eol}, 0, true, {{}, {{0, 0}}}},
        {"line across blocks",
         40,
         2,
         {1, 2, 4, 5, 7, 8, eol, eol, 9, 9, eol, eol},
         16,
         true,
         {{{1, 2}, {4, 5}, {7, 8}}, {{9, 9}}}},
        {"lines after the height are not read",
         10,
         1,
         {1, 1, eol, eol, 50, 60},
         0,
         true,
         {{{1, 1}}}},
        {"(11, 12)", 10, 1, {11, 12, eol, eol}, 0, false, {}},
        {"(7, 6)", 10, 1, {7, 6, eol, eol}, 0, false, {}},
        {"overlapping", 10, 1, {1, 5, 4, 8, eol, eol}, 0, false, {}},
        {"out of order", 10, 1, {6, 8, 1, 2, eol, eol}, 0, false, {}},
        {"same run twice", 10, 1, {1, 2, 1, 2, eol, eol}, 0, false, {}},
        {"a 12-byte block", 10, 1, {1, 2, eol}, 0, false, {}},
        {"fewer lines than the height", 10, 2, {1, 2, eol, eol}, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream(c.width, c.height, c.values, c.block);
        ASSERT_NE(stream.src, nullptr);
        KEL_QVRLEBuffer* buffer = KEL_QVRLEBuffer::create(stream.job, stream.src, &stream.header);
        // Creation succeeds for the faulty streams too, because no data is read yet.
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->height(), c.height);
        // This call parses the stream, so the status is meaningful only from here on.
        LineIterator first = buffer->begin(0);
        if (c.ok) {
            EXPECT_EQ(stream.job.status().ext_code(), KEL_SUCCESS);
            for (std::size_t y = 0; y < c.lines.size(); ++y) {
                EXPECT_EQ(line_of(buffer->begin(y)), c.lines[y]) << "line " << y;
                // The end position equals the number of runs in the line, 0 for an empty one.
                EXPECT_EQ(buffer->end(y).position(), c.lines[y].size());
            }
        } else {
            EXPECT_EQ(stream.job.status().ext_code(), KEL_ERROR_INVALID_DATA);
            EXPECT_STREQ(stream.job.status().message(), "KEL_QVRLEBuffer::regist_runarray()");
            EXPECT_EQ(first.count(), 0u);
        }
        // Destroyed inside the loop body, before the stream whose source and header it points to.
        buffer->destroy();
    }
}

// Refusals that come from the descriptor or the arguments, before any data is read, plus the block
// size calculation.
TEST(QVRLEBuffer, RefusesOtherDescriptors) {
    Stream stream(10, 1, {eol, eol}, 0);
    stream.header.bits = 8;
    EXPECT_EQ(KEL_QVRLEBuffer::create(stream.job, stream.src, &stream.header), nullptr);
    EXPECT_EQ(stream.job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(stream.job.status().message(), "KEL_QVRLEBufferBase::initiate()");
    Job job;
    // Null arguments have a status of their own, since they are checked before the descriptor is
    // looked into.
    EXPECT_EQ(KEL_QVRLEBuffer::create(job, nullptr, nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    // The values fit (width + 1) / 2 runs plus a line end, at 8 bytes a pair: width 10 gives 5 + 1
    // pairs, or 48 bytes, and width 11 gives 6 + 1, or 56.
    EXPECT_EQ(KEL_QVRLEBufferBase::need_bytes(10), 48u);
    EXPECT_EQ(KEL_QVRLEBufferBase::need_bytes(11), 56u);
    EXPECT_EQ(KEL_QVRLEBufferBase::need_bytes(1), 16u);
}

TEST(QVRLELine, ReadsLinesAcrossBlocksAndRefusesPartialPairs) {
    Stream stream(40, 3, {1, 2, 4, 5, eol, eol, eol, eol, 7, 9, eol, eol}, 0);
    KEL_QVRLELine* reader = KEL_QVRLELine::create(stream.job, stream.src, &stream.header);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(stream.src->block_bytes(), 168u);  // need_bytes(40)
    // Set after creation, which chose 168 itself. The first block now holds (1, 2), (4, 5) and the
    // second begins with that line's end.
    ASSERT_TRUE(stream.src->block_bytes(16));    // make the first line straddle two blocks
    std::vector<Pairs> lines;
    while (reader->get_next_line()) {
        Pairs pairs;
        std::uint32_t s = 0, e = 0;
        // get() moves the cursor and returns false after the last run, so an empty line adds an
        // empty list.
        while (reader->runs.get(s, e)) {
            pairs.emplace_back(s, e);
        }
        lines.push_back(pairs);
    }
    EXPECT_EQ(lines, (std::vector<Pairs>{{{1, 2}, {4, 5}}, {}, {{7, 9}}}));
    reader->destroy();

    // Three words are 12 bytes, one and a half pairs. The reader is still created, and the error
    // appears when the first line is read.
    Stream odd(40, 1, {1, 2, 4}, 0);
    KEL_QVRLELine* bad = KEL_QVRLELine::create(odd.job, odd.src, &odd.header);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->get_next_line());
    EXPECT_STREQ(odd.job.status().message(),
                 "KEL_QVRLELineBase::get_next_line() - invalid src_buffer's block bytes.");
    bad->destroy();
}

// Runs as numpy sees them: "s e s e ..." per field.
Pairs parse_runs(const std::string& field) {
    std::istringstream in(field);
    Pairs pairs;
    std::uint32_t s = 0, e = 0;
    // Stops at the first incomplete pair, and an empty field gives no runs.
    while (in >> s >> e) {
        pairs.emplace_back(s, e);
    }
    return pairs;
}

void fill(KEL_QVRLERunVector& v, const Pairs& pairs) {
    for (const auto& [s, e] : pairs) {
        // A failing ASSERT leaves only this helper; the calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(v.put(s, e));
    }
}

Pairs pairs_of(const KEL_QVRLERunVector& v) {
    Pairs pairs;
    // Reads the stored runs directly, so the vector's cursor has no influence and is not moved.
    for (const KEL_QVRLERun& run : v.runs) {
        pairs.emplace_back(run.start, run.end);
    }
    return pairs;
}

// Appending does not move the position, so the iterator returned still stands on its first run.
LineIterator iterator_of(KEL_Manager& job, const Pairs& pairs) {
    LineIterator it(job);
    for (const auto& [s, e] : pairs) {
        it.put_s_e(s, e);
    }
    return it;
}

// Runs a script that prints inputs with their expected AND and OR, and checks both the run vector
// and the iterator against every line.
TEST(QVRLERuns, AndAndOrMatchNumpy) {
    // Without the variable the script is looked for relative to the working directory.
    const char* root = std::getenv("MFP_SOURCE_DIR");
    const std::string script =
        std::string(root == nullptr ? "." : root) + "/kel/src/core/qvrle/source/qvrle_numpy.py";
    std::istringstream out(codec_test::python(script, {"andor", "18", "400"}));
    std::string line;
    int cases = 0;
    Job job;
    while (std::getline(out, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string f; std::getline(parts, f, '|');) {
            fields.push_back(f);
        }
        // getline() yields no field after a trailing '|', so a line whose last result is empty
        // comes out one short. Fields 1 and 2 are the operands, 3 the AND and 4 the OR.
        fields.resize(5);
        const Pairs a = parse_runs(fields[1]), b = parse_runs(fields[2]);
        const Pairs want_and = parse_runs(fields[3]), want_or = parse_runs(fields[4]);
        KEL_QVRLERunVector va(job), vb(job), result(job);
        fill(va, a);
        fill(vb, b);
        ASSERT_TRUE(result.intersect(va, vb));
        EXPECT_EQ(pairs_of(result), want_and) << line;
        // Reusing result also shows that the earlier runs are cleared first.
        ASSERT_TRUE(result.merge(va, vb));
        EXPECT_EQ(pairs_of(result), want_or) << line;
        // Overwrites va, so it has to follow the last use of va as an operand.
        ASSERT_TRUE(va.intersect(vb));  // the one-argument form works on a copy of itself
        EXPECT_EQ(pairs_of(va), want_and) << line;
        LineIterator ia = iterator_of(job, a), ib = iterator_of(job, b), it(job);
        ASSERT_TRUE(it.intersect(ia, ib));
        EXPECT_EQ(line_of(it), want_and) << line;
        ASSERT_TRUE(it.merge(ia, ib));
        EXPECT_EQ(line_of(it), want_or) << line;
        ++cases;
    }
    // Without this count the test would pass if the script printed nothing.
    EXPECT_EQ(cases, 400);
}

// Small cases with known answers: (0, 9) AND (5, 12) is cut to (5, 9), and (0, 3) OR (4, 6) joins
// into (0, 6) because the runs touch.
TEST(QVRLERuns, DocumentedAndOrCases) {
    struct Case {
        Pairs a, b, want;
        // True selects intersect(), false merge().
        bool and_;
    } cases[] = {
        {{{0, 9}}, {{2, 3}, {5, 12}}, {{2, 3}, {5, 9}}, true},
        {{{0, 9}}, {}, {}, true},
        {{{0, 3}}, {{4, 6}}, {{0, 6}}, false},
        {{{0, 2}}, {{5, 6}}, {{0, 2}, {5, 6}}, false},
        {{}, {{5, 6}, {8, 9}}, {{5, 6}, {8, 9}}, false},
        {{{1, 2}, {3, 4}}, {}, {{1, 2}, {3, 4}}, false},  // runs of one line are not joined
    };
    Job job;
    for (const Case& c : cases) {
        KEL_QVRLERunVector a(job), b(job), r(job);
        fill(a, c.a);
        fill(b, c.b);
        ASSERT_TRUE(c.and_ ? r.intersect(a, b) : r.merge(a, b));
        EXPECT_EQ(pairs_of(r), c.want);
        LineIterator it(job);
        ASSERT_TRUE(c.and_ ? it.intersect(iterator_of(job, c.a), iterator_of(job, c.b))
                           : it.merge(iterator_of(job, c.a), iterator_of(job, c.b)));
        EXPECT_EQ(line_of(it), c.want);
    }
}

// Walks one stored line through copies of an iterator and checks that changing a copy affects
// neither the stored line nor the other iterators.
TEST(QVRLERuns, IteratorsShareUntilChanged) {
    Stream stream(20, 1, {1, 2, 5, 6, eol, eol}, 0);
    KEL_QVRLEBuffer* buffer = KEL_QVRLEBuffer::create(stream.job, stream.src, &stream.header);
    ASSERT_NE(buffer, nullptr);
    LineIterator shared = buffer->begin(0);
    LineIterator copy = shared;
    EXPECT_TRUE(copy == shared);
    LineIterator before = copy++;
    EXPECT_TRUE(before == shared);
    // The copy has moved on to the second run, (5, 6), while the returned iterator still equals
    // the first position.
    EXPECT_EQ(copy->first, 5u);
    copy--;
    EXPECT_TRUE(copy.is_begin());
    // Stepping back from the first run leaves the position at 0.
    copy--;
    EXPECT_TRUE(copy.is_begin());
    // The second argument lies one past the run's end: 10 and 15 are stored as (10, 14).
    ASSERT_TRUE(copy.put_s_n(10, 15));  // copy on write: the stored line stays as it was
    EXPECT_EQ(line_of(copy), (Pairs{{1, 2}, {5, 6}, {10, 14}}));
    EXPECT_EQ(line_of(buffer->begin(0)), (Pairs{{1, 2}, {5, 6}}));
    EXPECT_FALSE(copy == shared);
    copy.reset();
    // With no runs, position 0 is both the beginning and the end.
    EXPECT_TRUE(copy.is_begin() && copy.is_end());
    EXPECT_TRUE(buffer->begin(0) != buffer->end(0));
    EXPECT_EQ(KEL_QVRLERun(), KEL_QVRLERun(3, 4).eol());
    EXPECT_TRUE(KEL_QVRLERun().is_eol());
    buffer->destroy();
}

TEST(QVRLERuns, WritingLinesIntoBlocks) {
    Job job;
    const Pairs six{{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}};
    testing::RecordingDstBuffer dst(job, 32);
    ASSERT_TRUE(iterator_of(job, six).write(dst));
    // Six runs and the line end are 7 pairs, or 56 bytes: a full block of 32 and a rest of 24.
    EXPECT_EQ(dst.releases, (std::vector<unsigned long>{32, 24}));
    EXPECT_EQ(dst.values(), (Values{0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, eol, eol}));

    KEL_QVRLERunVector v(job);
    fill(v, six);
    std::uint32_t s = 0, e = 0;
    ASSERT_TRUE(v.get(s, e));  // the vector writes from its cursor on
    // A 30-byte block has room for 3 whole pairs, 24 bytes. After the get() above, 5 runs and the
    // line end remain, which fill two such blocks.
    testing::RecordingDstBuffer out(job, 30);
    ASSERT_TRUE(v.write(out));
    EXPECT_EQ(out.releases, (std::vector<unsigned long>{24, 24}));
    EXPECT_EQ(out.values(), (Values{2, 2, 4, 4, 6, 6, 8, 8, 10, 10, eol, eol}));

    // An empty line still writes its end marker.
    testing::RecordingDstBuffer empty(job, 16);
    ASSERT_TRUE(LineIterator(job).write(empty));
    EXPECT_EQ(empty.values(), (Values{eol, eol}));
    testing::RecordingDstBuffer refusing(job, 16);
    // A destination that yields no memory must make write() return false.
    refusing.refuse_get = true;
    EXPECT_FALSE(iterator_of(job, six).write(refusing));
}

}  // namespace
}  // namespace kel
