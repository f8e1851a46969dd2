// The embedded-stream interface and the decode operation in a chain: pages against global
// segments, the result page, the error number, and every status of the operation.

#include "kel/src/qvextension/exlibs/jbig2/public/kel_decodejbig2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_bufferoutputengine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pdf.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"

namespace kel {
namespace {

using qvccitt_testing::BitPage;
using Bytes = std::vector<std::uint8_t>;

// Global segments: a dictionary of glyphs. Pages: a text region of them over 80 x 40.
struct Fixture {
    std::vector<BitPage> symbols;
    Bytes globals;

    Fixture() {
        // Widths run from 4 to 9 and heights go 6, 6, 7, 7, 8, 8, so the dictionary encoder forms
        // three height classes of two symbols each.
        for (std::uint32_t i = 0; i < 6; ++i) {
            symbols.push_back(jbf2_random_page(4 + i, 6 + i / 2, 20 + i));
        }
        std::vector<Jbf2NewSymbol> news;
        for (const BitPage& s : symbols) {
            news.push_back({s});
        }
        globals = jbf2_segment({0, 0, 0, {}, true},
                               jbf2_symbol_dictionary(Jbf2DictionaryParams{}, {}, news).data);
    }

    // Picks symbols cyclically and places them by fixed steps, so one seed gives the same list to
    // page() and stream(). For seed 1 the first entry is symbol 1 at 1, 0 and the last, with i =
    // 11, is symbol 0 at 8, 25.
    std::vector<Jbf2TextInstance> instances(std::uint32_t seed) const {
        std::vector<Jbf2TextInstance> out;
        for (std::int32_t i = 0; i < 12; ++i) {
            out.push_back({static_cast<std::uint32_t>((i + seed) % symbols.size()),
                           (i * 7 + static_cast<std::int32_t>(seed)) % 70, (i * 5) % 30});
        }
        return out;
    }
    // The expected bitmap, made from the same symbols and instances that stream() encodes. Its
    // height is fixed at 40, so it can only be compared with a stream of the default height.
    BitPage page(std::uint32_t seed, std::uint32_t width = 80) const {
        return jbf2_text_region_page({width, 40}, symbols, instances(seed));
    }
    // Three segments: page information (type 48), a text region (type 6) that refers to segment 0,
    // which is the dictionary in globals, and end of page (type 49). Decoding the region therefore
    // needs the globals to be loaded first.
    Bytes stream(std::uint32_t seed, std::uint32_t page_number = 1, std::uint32_t width = 80,
                 std::uint32_t height = 40) const {
        const Jbf2TextParams p{width, height};
        return jbf2_concat({jbf2_segment({1, 48, page_number}, jbf2_page_info_data(width, height)),
                            jbf2_segment({2, 6, page_number, {0}},
                                         jbf2_text_region_data(p, symbols, instances(seed))),
                            jbf2_segment({3, 49, page_number}, {})});
    }
};

// Collects rows until the decoder answers null for the line after the last one. Rows are packed
// into whole bytes, so a width of 80 gives a stride of 10 and a width of 20 gives 3.
Bytes rows_of(JBF2Pdf* decoder) {
    Bytes out;
    const std::size_t stride = (std::size_t{jbf2_pdf_get_width(decoder)} + 7) / 8;
    for (std::int32_t y = 0; jbf2_pdf_get_line(decoder, y) != nullptr; ++y) {
        out.insert(out.end(), jbf2_pdf_get_line(decoder, y),
                   jbf2_pdf_get_line(decoder, y) + stride);
    }
    return out;
}

TEST(Jbf2Pdf, PageStreamsAgainstOneSetOfGlobals) {
    const Fixture f;
    JBF2Pdf* decoder = jbf2_pdf_new();
    jbf2_pdf_decode_global(decoder, f.globals.data(), static_cast<std::uint32_t>(f.globals.size()));
    // Seed 1 comes back after seed 2 on the same decoder, so a page that leaked state into the
    // next one, or changed the globals, would show up as a difference in the rows.
    for (const std::uint32_t seed : {1U, 2U, 1U}) {
        const Bytes stream = f.stream(seed);
        jbf2_pdf_decode_bitmap(decoder, stream.data(), static_cast<std::uint32_t>(stream.size()));
        EXPECT_EQ(jbf2_pdf_get_errno(decoder), 0);
        EXPECT_EQ(jbf2_pdf_get_width(decoder), 80U);
        EXPECT_EQ(jbf2_pdf_get_height(decoder), 40U);
        EXPECT_EQ(rows_of(decoder), f.page(seed).rows) << "seed " << seed;
    }
    // Without its globals the page refers to nothing: error 20 after the purge.
    jbf2_pdf_purge_global(decoder);
    const Bytes stream = f.stream(1);
    jbf2_pdf_decode_bitmap(decoder, stream.data(), static_cast<std::uint32_t>(stream.size()));
    EXPECT_EQ(jbf2_pdf_get_errno(decoder), JBF2_ERROR_SYMBOL_NOT_FOUND);
    jbf2_pdf_free(decoder);
}

TEST(Jbf2Pdf, ResultPageIsNumberOneOrTheLast) {
    const Fixture f;
    // The only page in this stream is number 2, so there is no page one to prefer and the last
    // page becomes the result.
    const Jbf2Decoded second = jbf2_pdf_page(f.stream(3, 2), f.globals);
    EXPECT_EQ(second.error, 0);
    EXPECT_EQ(second.rows, f.page(3).rows);
    // An end-of-page segment alone creates no page: the sizes are 0 and there are no rows. The
    // engine meets the same state as a null first line.
    const Jbf2Decoded none = jbf2_pdf_page(jbf2_segment({1, 49}, {}), f.globals);
    EXPECT_EQ(none.width, 0U);
    EXPECT_EQ(none.height, 0U);
    EXPECT_TRUE(none.rows.empty());
}

TEST(Jbf2Pdf, ErrorNumberRules) {
    JBF2Pdf* decoder = jbf2_pdf_new();
    jbf2_pdf_set_errno(decoder, 7);
    jbf2_pdf_set_errno(decoder, 9);
    EXPECT_EQ(jbf2_pdf_get_errno(decoder), 7);  // the first stays
    // This stream is decoded without its globals, which by itself would raise error 20. The 7 set
    // before must survive that too.
    const Bytes stream = Fixture().stream(1);
    jbf2_pdf_decode_bitmap(decoder, stream.data(), static_cast<std::uint32_t>(stream.size()));
    EXPECT_EQ(jbf2_pdf_get_errno(decoder), 7);  // no decode call clears it
    jbf2_pdf_set_errno(decoder, 0);
    EXPECT_EQ(jbf2_pdf_get_errno(decoder), 0);
    jbf2_pdf_free(decoder);
    // A null decoder is ignored everywhere.
    EXPECT_EQ(jbf2_pdf_get_errno(nullptr), 1);
    EXPECT_EQ(jbf2_pdf_get_width(nullptr), 0U);
    EXPECT_EQ(jbf2_pdf_get_line(nullptr, 0), nullptr);
    jbf2_pdf_decode_bitmap(nullptr, stream.data(), 4);
    jbf2_pdf_free(nullptr);
}

// The memory source refuses a request longer than what is left, whole.
TEST(Jbf2Pdf, ShortMemoryInputIsAnUnexpectedEnd) {
    // The last segment carries no data, so the three missing bytes belong to its header. The
    // globals are left out as well; since the first error number stays, the short input has to be
    // noticed before the unresolved dictionary reference.
    const Bytes stream = Fixture().stream(1);
    const Jbf2Decoded d = jbf2_pdf_page(Bytes(stream.begin(), stream.end() - 3));
    EXPECT_EQ(d.error, JBF2_ERROR_UNEXPECTED_EOF);
}

using codec_test::Job;
using codec_test::Result;

// The page stream as a JBIG2-coded source of the header's size through the operation, the
// global segments from a byte-array storage.
Result decode(const Bytes& stream, const Bytes& globals, std::uint64_t width = 80,
              std::uint64_t height = 40, const std::function<void(KEL_Header&)>& adjust = {}) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, width, height, 1, 1, KEL_EncodeType::jbig2());
    // Runs after describe(), so a case can override single header fields of an otherwise valid
    // one-bit JBIG2 source.
    if (adjust) {
        adjust(header);
    }
    // With empty globals the option gets a null storage, and the engine then skips its global
    // decoding step.
    KEL_ByteArrayInputStorage* storage =
        globals.empty() ? nullptr
                        : KEL_ByteArrayInputStorage::create(job, globals.data(), globals.size());
    Result result = codec_test::run(job, header, stream, [storage](KEL_Manager& m, KEL_Engine* up) {
        return KEL_DecodeJBIG2(m, KEL_DecodeJBIG2Option(m, storage)).engine(up);
    });
    // The engine only borrows the storage and never destroys it. That is left to this function,
    // after the job has been cleared.
    job.clear();
    kel_destroy(storage);
    return result;
}

TEST(KelDecodeJBIG2, RowsEqualJbig2decs) {
    const Fixture f;
    const Bytes stream = f.stream(4);
    const Result r = decode(stream, f.globals);
    EXPECT_EQ(r.status, KEL_SUCCESS);
    EXPECT_EQ(r.bytes, f.page(4).rows);
    // A second reference beside the fixture's own bitmap: an error shared by the test encoder and
    // the decoder could pass the first comparison but not this one.
    EXPECT_EQ(r.bytes, jbf2_jbig2dec_page(stream, f.globals));
}

TEST(KelDecodeJBIG2, RawInputGetsNoEngine) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, 8, 1, 1, 1, KEL_EncodeType::raw());
    const Result r = codec_test::run(job, header, {0xA5}, [](KEL_Manager& m, KEL_Engine* up) {
        KEL_Engine* out = KEL_DecodeJBIG2(m).engine(up);
        // The very same pointer has to come back, because a raw upstream needs no decoding step.
        // The single byte 0xA5, one row of 8 pixels, then passes through unchanged.
        EXPECT_EQ(out, up);
        return out;
    });
    EXPECT_EQ(r.bytes, Bytes{0xA5});
}

// One refused input with the exact status it must leave. An empty adjust keeps the header as
// decode() describes it, and line is compared with the fixed number the engine passes to status().
struct Refusal {
    const char* name;
    Bytes stream;
    Bytes globals;
    std::function<void(KEL_Header&)> adjust;
    unsigned int status;
    const char* message;
    unsigned int line;
};

TEST(KelDecodeJBIG2, RefusalsCarryTheirLines) {
    const Fixture f;
    const Bytes cut_globals(f.globals.begin(), f.globals.end() - 5);
    const Bytes page = f.stream(1);
    const Bytes cut_page(page.begin(), page.end() - 20);
    // The cases follow the order of the engine's checks. Header conditions fail at 106 before any
    // global data is read, and broken globals fail at 138, still inside initiate(). A stream with
    // only an end-of-page segment raises no decoder error, so it gets past 47 and fails at 55 for
    // want of a first row, while the cut stream already fails at 47.
    const std::vector<Refusal> cases = {
        {"palette", f.stream(1), f.globals,
         [](KEL_Header& h) { ASSERT_TRUE(codec_test::two_entry_palette(h)); },
         KEL_ERROR_NOT_SUPPORTED, "KEL_DecodeJBIG2Engine::initiate()", 106},
        {"two channels", f.stream(1), f.globals,
         [](KEL_Header& h) {
             h.channels = 2;
             h.color_type(KEL_ColorType::unknown());
         },
         KEL_ERROR_NOT_SUPPORTED, "KEL_DecodeJBIG2Engine::initiate()", 106},
        {"globals ending inside a segment",
         f.stream(1),
         cut_globals,
         {},
         KEL_ERROR_INVALID_DATA,
         "KEL_DecodeJBIG2Engine::initiate()",
         138},
        {"no page information",
         jbf2_segment({3, 49}, {}),
         f.globals,
         {},
         KEL_ERROR_INVALID_DATA,
         "KEL_DecodeJBIG2Engine::execute()",
         55},
        {"damaged page stream",
         cut_page,
         f.globals,
         {},
         KEL_ERROR_INVALID_DATA,
         "KEL_DecodeJBIG2Engine::execute()",
         47},
    };
    for (const Refusal& c : cases) {
        const Result r = decode(c.stream, c.globals, 80, 40, c.adjust);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.line, c.line) << c.name;
        // Every refusal happens before the first row is released, so no output may have appeared.
        EXPECT_TRUE(r.bytes.empty()) << c.name;
    }
}

TEST(KelDecodeJBIG2, ClosedGlobalStorageIsRefused) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, 80, 40, 1, 1, KEL_EncodeType::jbig2());
    const Fixture f;
    KEL_ByteArrayInputStorage* storage =
        KEL_ByteArrayInputStorage::create(job, f.globals.data(), f.globals.size());
    // The storage stays allocated but closed, so initiate() refuses it at 113 before it creates a
    // decoder, and destroy() still has to follow at the end.
    storage->terminate();  // closed
    const Result r =
        codec_test::run(job, header, f.stream(1), [storage](KEL_Manager& m, KEL_Engine* up) {
            return KEL_DecodeJBIG2(m, KEL_DecodeJBIG2Option(m, storage)).engine(up);
        });
    EXPECT_EQ(r.status, KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(r.line, 113U);
    job.clear();
    storage->destroy();
}

TEST(KelDecodeJBIG2, FewerRowsThanTheHeaderGiveTheRowsThenAnError) {
    const Fixture f;
    // The header promises 50 rows but the page has 40. Rows 0 to 39 are delivered, then row 40
    // yields a null line and the error at 55, so output and error status occur together.
    const Result r = decode(f.stream(5), f.globals, 80, 50);
    EXPECT_EQ(r.bytes, f.page(5).rows);
    EXPECT_EQ(r.status, KEL_ERROR_INVALID_DATA);
    EXPECT_EQ(r.line, 55U);
}

TEST(KelDecodeJBIG2, NarrowerPageGetsAWhiteTail) {
    const Fixture f;
    // A 20-pixel page (3 bytes a row) in an 80-pixel header: the rest of each row is 0.
    const Result r = decode(f.stream(6, 1, 20), f.globals);
    EXPECT_EQ(r.status, KEL_SUCCESS);
    const BitPage narrow = f.page(6, 20);
    ASSERT_EQ(r.bytes.size(), 40U * 10U);
    for (std::uint32_t y = 0; y < 40; ++y) {
        // Each output row is 10 bytes as the header's 80 pixels demand. The first 3 come from the
        // page, whose stride is (20 + 7) / 8 = 3, and the other 7 must be 0.
        const Bytes row(r.bytes.begin() + y * 10, r.bytes.begin() + y * 10 + 10);
        Bytes expected(narrow.row(y), narrow.row(y) + 3);
        expected.resize(10, 0);
        EXPECT_EQ(row, expected) << "row " << y;
    }
}

TEST(KelDecodeJBIG2, UpstreamWithoutOutputKeepsItsOwnError) {
    Job job;
    // An engine without output: asking for its header is an invalid operation.
    struct NoOutput : KEL_NoOutputEngine {
        using KEL_NoOutputEngine::KEL_NoOutputEngine;
        bool execute() override { return false; }
    } upstream(job);
    // The null header makes engine() report an invalid parameter as well, yet the status raised by
    // the upstream's header() call came first and must be the one that remains.
    EXPECT_EQ(KEL_DecodeJBIG2(job).engine(&upstream), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    job.clear_status();
    // With the status cleared and no upstream to ask, header() is not called, so now the error of
    // engine() itself is visible.
    EXPECT_EQ(KEL_DecodeJBIG2(job).engine(nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(job.status().file_line(), 84U);
}

}  // namespace
}  // namespace kel
