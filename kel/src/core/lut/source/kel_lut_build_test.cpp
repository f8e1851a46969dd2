/*
 * Tests how LUT engines are built and torn down rather than the pixels they give. A list of
 * refused inputs is run through the front ends, and for each one the recorded status, the count of
 * live memory blocks and the refusal of any later engine are checked. Further tests look at the
 * output's colour type and at the engine class picked for a table's type. The last two run a whole
 * chain from reader to sink, once with the table record destroyed early and once for each
 * allocation made to fail.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "kel/src/core/lut/public/kel_lut.h"
#include "kel/src/core/lut/public/kel_luts8xnbits.h"
#include "kel/src/core/lut/public/kel_lutu8xnbits.h"
#include "kel/src/core/lut/public/kel_lutu8xnbitsengine_templ.h"
#include "kel/src/core/lut/testing/kel_luttestchain.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using lut_test::Job;
using lut_test::Picture;

// The entry point a refusal case goes through. null_source calls KEL_Lut with no previous engine;
// the other three hand on the reader built from the case's picture.
enum class Front { lut, unsigned_front, signed_front, null_source };

// One input that must be refused. code and message are what the job's status must hold afterwards,
// and the message also yields the expected source file through file_of().
struct RefusalCase {
    const char* name;
    Picture picture;
    // Describes the record and gives it its table (which may itself be refused).
    void (*prepare)(KEL_LutData&);
    const KEL_ColorType* color;
    Front front;
    unsigned int code;
    const char* message;
};

// Builds a 3 x 2 picture with a constant fill, as the refusals come before any sample is
// processed.
Picture picture(std::uint16_t bits, std::uint16_t channels,
                const KEL_DataType* type = KEL_DataType::u_integer_id) {
    Picture p;
    p.width = 3;
    p.height = 2;
    p.bits = bits;
    p.channels = channels;
    p.type = type;
    // row_bytes() depends on the fields above, so the samples are sized last: 16 bits and 1
    // channel give 2 rows of 6 bytes.
    p.samples.assign(p.row_bytes() * p.height, 0x5A);
    return p;
}

// Fills the table with bytes of 1, so an 8-bit table gives 1 for whatever sample is looked up. The
// result of value() is dropped on purpose of the refusal cases: a bad table has to show up in the
// job's status or in engine().
void table(KEL_LutData& lut, std::uint16_t bits, std::uint16_t channels, std::uint32_t entries,
           const KEL_DataType* type = KEL_DataType::u_integer_id) {
    lut_test::describe(lut, bits, channels, entries, type);
    // Sized in whole bytes from the same numbers as the descriptors: 64 bits, 1 channel and 256
    // entries make 8 x 1 x 256 = 2048 bytes.
    const std::vector<unsigned char> bytes(std::size_t{bits} / 8 * channels * entries, 1);
    lut.value(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void table_u8(KEL_LutData& lut) { table(lut, 8, 1, 256); }

KEL_Engine* call(Front front, KEL_Manager& job, KEL_Engine* source, const KEL_LutData& lut,
                 const KEL_ColorType* color) {
    switch (front) {
        case Front::lut:
            return KEL_Lut(job).engine(source, lut, color);
        case Front::unsigned_front:
            return KEL_LutU8xNbits(job).engine(source, lut, color);
        case Front::signed_front:
            return KEL_LutS8xNbits(job).engine(source, lut, color);
        case Front::null_source:
            break;
    }
    // Reached by null_source alone, since the other values return inside the switch.
    return KEL_Lut(job).engine(nullptr, lut, color);
}

const unsigned int invalid = KEL_ERROR_INVALID_PARAM;
const unsigned int unsupported = KEL_ERROR_NOT_SUPPORTED;
const char* const base = "KEL_Lut8xNbitsEngine::initiate()";

// The source file each reporting function's status names.
std::string file_of(const std::string& message) {
    // These two functions live in files without the _templ ending, so the rule below does not fit
    // them.
    if (message == "KEL_LutData::value()") {
        return "kel_lutdata.cpp";
    }
    if (message == "KEL_Lut::engine()") {
        return "kel_lut.cpp";
    }
    // For "KEL_Lut8xNbitsEngine::initiate()" the first colon is at 20, so 16 characters are taken
    // from position 4, and the result is "kel_lut8xnbitsengine_templ.cpp".
    const std::string name = message.substr(4, message.find(':') - 4);  // after "KEL_"
    std::string file = "kel_";
    for (char ch : name) {
        // The inner cast keeps a negative char away from std::tolower, for which it would be
        // undefined behaviour.
        file += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return file + "_templ.cpp";
}

// The expected name tells which check came first. Wrong sizes, palettes and bad tables stop in the
// base engine; a source of 8 or 16 bits with the wrong data type gets through those and is refused
// by the signed or unsigned engine under its own name.
std::vector<RefusalCase> refusal_cases() {
    // An sRGB colour type on a single channel is the mark by which the refusal test knows to give
    // this header a palette.
    Picture with_palette = picture(8, 1);
    with_palette.color = KEL_ColorType::s_rgb();  // the palette's colours
    return {
        {"255 bytes to value", picture(8, 1),
         [](KEL_LutData& l) {
             lut_test::describe(l, 8, 1, 256, KEL_DataType::u_integer_id);
             const unsigned char bytes[257] = {};
             // One byte short of the 256 described. value() records the error before engine() is
             // called, so the case expects value()'s name and not the engine's.
             l.value(bytes, 255);
         },
         nullptr, Front::lut, invalid, "KEL_LutData::value()"},
        {"257 bytes to value", picture(8, 1),
         [](KEL_LutData& l) {
             lut_test::describe(l, 8, 1, 256, KEL_DataType::u_integer_id);
             // The array has 257 bytes, so the length passed below is wrong for the table but not
             // for the memory behind it.
             const unsigned char bytes[257] = {};
             l.value(bytes, 257);
         },
         nullptr, Front::lut, invalid, "KEL_LutData::value()"},
        {"64-bit u_integer table", picture(8, 1), [](KEL_LutData& l) { table(l, 64, 1, 256); },
         nullptr, Front::lut, invalid, base},
        {"empty record", picture(8, 1), [](KEL_LutData&) {}, nullptr, Front::lut, invalid, base},
        {"8-bit floating table", picture(8, 1),
         [](KEL_LutData& l) { table(l, 8, 1, 256, KEL_DataType::floating_id); }, nullptr,
         Front::lut, invalid, base},
        {"65536 entries on an 8-bit image", picture(8, 1),
         [](KEL_LutData& l) { table(l, 8, 1, 65536); }, nullptr, Front::lut, invalid, base},
        {"256 entries on a 16-bit image", picture(16, 1), &table_u8, nullptr, Front::lut, invalid,
         base},
        {"2 tables on 3 channels", picture(8, 3), [](KEL_LutData& l) { table(l, 8, 2, 256); },
         nullptr, Front::lut, invalid, base},
        {"palette image", with_palette, &table_u8, nullptr, Front::lut, unsupported, base},
        {"1-bit source", picture(1, 1), &table_u8, nullptr, Front::lut, unsupported, base},
        {"4-bit source", picture(4, 1), &table_u8, nullptr, Front::lut, unsupported, base},
        {"12-bit source", picture(12, 1, KEL_DataType::unknown_id), &table_u8, nullptr, Front::lut,
         unsupported, base},
        {"32-bit unsigned source", picture(32, 1), &table_u8, nullptr, Front::lut, unsupported,
         base},
        {"32-bit floating source", picture(32, 1, KEL_DataType::floating_id), &table_u8, nullptr,
         Front::lut, unsupported, base},
        {"64-bit floating source", picture(64, 1, KEL_DataType::floating_id), &table_u8, nullptr,
         Front::lut, unsupported, base},
        {"3 tables with the gray colour type", picture(8, 3),
         [](KEL_LutData& l) { table(l, 8, 3, 256); }, KEL_ColorType::gray(), Front::lut, invalid,
         base},
        {"a table of 2^32 bits", picture(16, 1024),
         [](KEL_LutData& l) {
             // value() gets 8 bytes for a single entry, and the descriptors are raised afterwards
             // to ask for 2^29 bytes. Channels and entries then match the 16-bit picture of 1024
             // channels, which leaves the size checks to refuse the table.
             table(l, 64, 1, 1, KEL_DataType::floating_id);
             l.channels = 1024;  // valid by its descriptors; 64 x 65536 x 1024 bits
             l.entries = 65536;
         },
         nullptr, Front::lut, invalid, base},
        {"unknown 8-bit source", picture(8, 1, KEL_DataType::unknown_id), &table_u8, nullptr,
         Front::lut, unsupported, "KEL_LutS8xNbitsEngine::initiate()"},
        {"s_integer source in the unsigned front end", picture(8, 1, KEL_DataType::s_integer_id),
         &table_u8, nullptr, Front::unsigned_front, unsupported,
         "KEL_LutU8xNbitsEngine::initiate()"},
        {"u_integer source in the signed front end", picture(16, 1),
         [](KEL_LutData& l) { table(l, 8, 1, 65536); }, nullptr, Front::signed_front, unsupported,
         "KEL_LutS8xNbitsEngine::initiate()"},
        {"null source", picture(8, 1), &table_u8, nullptr, Front::null_source, invalid,
         "KEL_Lut::engine()"},
    };
}

TEST(Lut, RefusalsRecordTheirStatusAndLeaveNothingBehind) {
    for (const RefusalCase& c : refusal_cases()) {
        SCOPED_TRACE(c.name);
        // A new job for each case, because the first error recorded in a job stays there and would
        // hide the next case's.
        Job job;
        KEL_Header header(job);
        c.picture.describe(header);
        if (c.picture.color == KEL_ColorType::s_rgb() && c.picture.channels == 1) {
            KEL_Header::KEL_Palette palette(job);
            palette.bits = 8;
            palette.channels = 3;
            palette.entries = 256;
            const std::vector<unsigned char> colours(768, 7);
            // 256 entries of 3 channels at 8 bits are the 768 bytes given here.
            ASSERT_TRUE(palette.value(colours.data(), 768));
            ASSERT_TRUE(header.palette(palette));
        }
        const Picture good = lut_test::random_picture(4, 1, 8, 1, KEL_DataType::u_integer_id, 1);
        KEL_Header good_header(job);
        good.describe(good_header);
        KEL_Engine* source = KEL_ReadByteArray(job).engine(header, c.picture.samples.data(),
                                                           c.picture.samples.size(), nullptr);
        // Built before anything is refused: once the job holds an error, no further engine could
        // be made to try afterwards.
        KEL_Engine* later = KEL_ReadByteArray(job).engine(good_header, good.samples.data(),
                                                          good.samples.size(), nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(later, nullptr);
        KEL_LutData lut(job);
        c.prepare(lut);
        // Counted after prepare(), so that what the record holds for its table is part of the
        // baseline and not taken for a leak.
        const long blocks = job.memory_manager().live_blocks();

        EXPECT_EQ(call(c.front, job, source, lut, c.color), nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        EXPECT_STREQ(job.status().message(), c.message);
        EXPECT_EQ(job.status().file_name(), file_of(c.message));
        // No engine registered, the reader and the destination buffer released.
        EXPECT_EQ(job.memory_manager().live_blocks(), blocks);

        // The first error stays, and no later engine is built.
        const unsigned int line = job.status().file_line();
        KEL_LutData identity(job);
        table_u8(identity);
        // The table and this reader fit each other, so the null has to come from the error already
        // held by the job.
        EXPECT_EQ(KEL_Lut(job).engine(later, identity, nullptr), nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        // A second error could carry the same code; the unchanged line number shows that the first
        // record was not replaced.
        EXPECT_EQ(job.status().file_line(), line);
    }
}

TEST(Lut, ColourTypes) {
    struct Case {
        const char* name;
        std::uint16_t channels, tables;
        const KEL_ColorType* color;
        // What the output header must report, compared by address. It is the type passed in, or
        // the source's own where none is given.
        const KEL_ColorType* expected;
    };
    const Case cases[] = {
        {"none given: the source's stays", 3, 3, nullptr, KEL_ColorType::s_rgb()},
        {"3 tables, s_rgb", 3, 3, KEL_ColorType::s_rgb(), KEL_ColorType::s_rgb()},
        {"3 tables, cmy", 3, 3, KEL_ColorType::cmy(), KEL_ColorType::cmy()},
        // One shared table is not checked against the image's channels: the engine is built,
        // and its header does not hold (a sink refuses it).
        {"1 table on 3 channels, gray", 3, 1, KEL_ColorType::gray(), KEL_ColorType::gray()},
        {"1 table on 1 channel, cmyk", 1, 1, KEL_ColorType::cmyk(), KEL_ColorType::cmyk()},
        {"1 table on 3 channels, cmy", 3, 1, KEL_ColorType::cmy(), KEL_ColorType::cmy()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p = lut_test::random_picture(5, 2, 8, c.channels, KEL_DataType::u_integer_id, 2);
        p.color = c.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray();
        Job job;
        KEL_LutData lut(job);
        table(lut, 8, c.tables, 256);
        const lut_test::Output out = lut_test::run(p, lut, c.color);
        ASSERT_TRUE(out.built) << out.message;
        EXPECT_EQ(out.color, c.expected);
        // Where the colour type does not suit the channel count, as with gray on 3 channels, there
        // is no sink output to compare. Otherwise each sample becomes one byte of 1, whatever its
        // value.
        if (c.expected->channels_is_valid(c.channels)) {
            EXPECT_EQ(out.bytes, std::vector<unsigned char>(p.samples.size(), 1));
        }
    }
}

// Three of the tables have 32-bit entries, so their bits alone cannot settle the engine; the cast
// to the exact class shows that the data type was followed too.
TEST(Lut, EngineFollowsTheTablesBitsAndType) {
    struct Case {
        const char* name;
        std::uint16_t bits;
        const KEL_DataType* type;
        bool (*is_expected)(KEL_Engine*);
    };
    const Case cases[] = {
        {"u8 identity", 8, KEL_DataType::u_integer_id,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_LutU8xNbitsEngine<unsigned char, unsigned char>*>(e) !=
                    nullptr;
         }},
        {"s32", 32, KEL_DataType::s_integer_id,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_LutU8xNbitsEngine<unsigned char, int>*>(e) != nullptr;
         }},
        {"u32", 32, KEL_DataType::u_integer_id,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_LutU8xNbitsEngine<unsigned char, unsigned int>*>(e) != nullptr;
         }},
        {"f32", 32, KEL_DataType::floating_id,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_LutU8xNbitsEngine<unsigned char, float>*>(e) != nullptr;
         }},
        {"f64", 64, KEL_DataType::floating_id,
         [](KEL_Engine* e) {
             return dynamic_cast<KEL_LutU8xNbitsEngine<unsigned char, double>*>(e) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        const Picture p = lut_test::random_picture(4, 1, 8, 1, KEL_DataType::u_integer_id, 4);
        KEL_Header header(job);
        p.describe(header);
        KEL_LutData* lut = KEL_LutData::create(job);
        ASSERT_NE(lut, nullptr);
        table(*lut, c.bits, 1, 256, c.type);
        KEL_Engine* source =
            KEL_ReadByteArray(job).engine(header, p.samples.data(), p.samples.size(), nullptr);
        // A null source is not tested for beforehand, as KEL_Lut::engine() answers it with null
        // and the assertion below catches that.
        KEL_Engine* engine = KEL_Lut(job).engine(source, *lut, nullptr);
        // Destroyed before the engine is looked at, which may therefore keep no hold on the
        // record.
        lut->destroy();
        ASSERT_NE(engine, nullptr);
        EXPECT_TRUE(c.is_expected(engine));
        EXPECT_EQ(engine->header()->bits, c.bits);
    }
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// source -> LUT (an inverting per-channel table on a 3-channel image) -> sink in one job;
// the record is destroyed, and its memory handed out again, right after engine() returns.
struct InvertRun {
    // True when a sink was built and the job's status is still 0 after the run. If it is false,
    // bytes may be zeros or partly written.
    bool ok = false;
    std::vector<unsigned char> bytes;
    unsigned int status = 0;
};

// Each pointer is tested before use because the allocation failure test runs this same chain with
// any of its allocations failing; a null then passes down to the sink and the status tells why.
InvertRun invert(Job& job, const Picture& p) {
    InvertRun run;
    KEL_Header header(job);
    p.describe(header);
    KEL_LutData* lut = KEL_LutData::create(job);
    KEL_Engine* last =
        KEL_ReadByteArray(job).engine(header, p.samples.data(), p.samples.size(), nullptr);
    if (lut != nullptr) {
        table(*lut, 8, 3, 256);
        std::vector<unsigned char> inverse(768);
        for (std::size_t i = 0; i < inverse.size(); ++i) {
            // The index starts again at each of the three tables: i = 0 gives 255, i = 255 gives 0
            // and i = 256 gives 255 again.
            inverse[i] = static_cast<unsigned char>(255 - i % 256);
        }
        lut->value(inverse.data(), 768);
        last = last != nullptr ? KEL_Lut(job).engine(last, *lut, nullptr) : nullptr;
        lut->destroy();
    }
    KEL_LutData* reuse = KEL_LutData::create(job);
    // This table holds ones, so an engine still reading memory of the destroyed record that was
    // reused here would put out 1 instead of the inverted sample.
    if (reuse != nullptr) {
        table(*reuse, 8, 3, 256);
        reuse->destroy();
    }
    // Sized before the sink is built, since the sink is given the address of these bytes and a
    // later resize could move them.
    run.bytes.assign(p.samples.size(), 0);
    KEL_Engine* sink = last != nullptr ? KEL_WriteRawByteArray(job).engine(
                                             last, run.bytes.data(), run.bytes.size(), nullptr)
                                       : nullptr;
    // execute() returning false ends the loop on failure as well as at the end of the picture, so
    // success is read from the status below.
    while (sink != nullptr && sink->execute()) {
    }
    run.status = job.status().ext_code();
    run.ok = sink != nullptr && run.status == 0;
    return run;
}

TEST(Lut, RecordMayGoRightAfterEngine) {
    const Picture p = lut_test::random_picture(97, 4, 8, 3, KEL_DataType::u_integer_id, 9);
    std::vector<unsigned char> expected(p.samples.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The three tables are alike, so the expected byte does not depend on its channel: sample
        // 10 gives 245.
        expected[i] = static_cast<unsigned char>(255 - p.samples[i]);
    }
    Job job;
    const InvertRun run = invert(job, p);
    ASSERT_TRUE(run.ok) << std::hex << run.status;
    EXPECT_EQ(run.bytes, expected);
}

TEST(Lut, EveryAllocationFailureEndsCleanly) {
    const Picture p = lut_test::random_picture(40, 3, 8, 3, KEL_DataType::u_integer_id, 9);
    // An undisturbed run supplies the expected bytes, so the test compares the chain with itself
    // and leaves its correctness to the test above.
    Job clean;
    const std::vector<unsigned char> expected = invert(clean, p).bytes;
    long parts = 0;
    {
        // An idle job has blocks of its own. They are counted in a scope that ends before the
        // failures start, and serve as the limit after clear().
        Job fresh;
        parts = fresh.memory_manager().live_blocks();
    }
    const unsigned long allocations = testing::for_each_allocation_failure([&](unsigned long n) {
        SCOPED_TRACE(n);
        Job job;
        const InvertRun run = invert(job, p);
        // A run that reports success must have the full picture, and any other must name the lack
        // of memory, so a partial result cannot pass for a good one.
        if (run.ok) {
            EXPECT_EQ(run.bytes, expected);
        } else {
            EXPECT_EQ(run.status, KEL_ERROR_NOT_ENOUGH_MEMORY);
        }
        job.clear();
        // An upper limit and not an equality, which allows for a job whose own parts were cut
        // short by the failed allocation.
        EXPECT_LE(job.memory_manager().live_blocks(), parts);
    });
    // Keeps the test from passing when hardly any allocation was made to fail.
    EXPECT_GT(allocations, 5u);
}

}  // namespace
}  // namespace kel
