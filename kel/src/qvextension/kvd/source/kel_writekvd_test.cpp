// The KVD write operation: its option rules, the encoder choice and refusals, the sink's
// acceptance test and states, the page limit, the size limit and layered pages, with the
// documents read back by the test reader of KVD files.

#include "kel/src/qvextension/kvd/public/kel_writekvd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/core/colorvalue/public/kel_colorvalue.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"
#include "kel/src/qvextension/amf/testing/kel_amfexample.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdcode.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdcodeengine.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"
#include "kel/src/qvextension/kvd/testing/kel_mrctestcommand.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel {
namespace {

using pipeline_test::contents;
using pipeline_test::Job;

// A raw page whose padding bits are set; its rows must outlive the source.
struct Page {
    std::uint64_t width = 64, height = 48;
    unsigned bits = 8, channels = 1;
    const KEL_ColorType* colour = KEL_ColorType::gray();
    // Filled at the first source() call and reused by later ones, so width, height, bits and
    // channels must be set before that call. A test may also fill the rows itself, and then they
    // are taken as they are.
    std::vector<std::uint8_t> rows;

    void describe(KEL_Header& h) const {
        h.width = width;
        h.height = height;
        h.bits = static_cast<std::uint16_t>(bits);
        h.channels = static_cast<std::uint16_t>(channels);
        h.color_type(colour);
    }
    KEL_Engine* source(KEL_Manager& job) {
        KEL_Header h(job);
        describe(h);
        std::uint64_t row = 0;
        h.row_bytes(row);
        if (rows.empty()) {
            rows.resize(row * height);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // Bilevel bytes cycle through 0xF0, 0xF1 and 0xF2. The 8-bit samples climb by 7
                // modulo 251: 0, 7 and so on to 245, then 1.
                rows[i] = static_cast<std::uint8_t>(bits == 1 ? 0xF0 | (i % 3) : (i * 7) % 251);
            }
        }
        return KEL_ReadByteArray(job).engine(h, rows.data(), rows.size(), nullptr);
    }
};

struct Document {
    // Must stay the first member: the two storages below are made from it by their initialisers,
    // which run in declaration order.
    Job job;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    KEL_WriteKVDStorage* kvd = KEL_WriteKVDStorage::create(job, memory);

    // The sink pulled to its end; its states on the way.
    std::vector<int> run(KEL_Engine* sink) {
        std::vector<int> states;
        auto* kvd_sink = dynamic_cast<KEL_WriteKVDCodeEngine*>(sink);
        // A refused page arrives here as null and gives an empty list, which fails the caller's
        // comparison.
        if (kvd_sink == nullptr) return states;
        // Records the state before the first call and after each call that returns true; the final
        // false adds nothing. A full page therefore gives three entries.
        states.push_back(kvd_sink->state());
        while (sink->execute()) states.push_back(kvd_sink->state());
        // Destroying the sink ends its page, which has to happen before the next page is started.
        sink->destroy();
        return states;
    }
    // Ends the document; "" when the test reader takes it and the checks hold.
    std::string check(const std::string& checks) {
        // The document is finished only when its last holder lets go, so the storage and whatever
        // the job still holds go before the bytes are read.
        if (kvd != nullptr) kvd->destroy();
        kvd = nullptr;
        job.clear();
        const std::vector<std::uint8_t> file = contents(memory);
        memory->destroy();
        memory = nullptr;
        return kvdlib::testing::checkWithReader(file, checks);
    }
    ~Document() {
        // After check() both pointers are null, so this cleans up only for tests that never reach
        // it.
        if (kvd != nullptr) kvd->destroy();
        job.clear();
        if (memory != nullptr) memory->destroy();
    }
};

// The roles of the document's objects, in file order.
std::string roles_are(const std::string& list) {
    // The text is Python that the reader runs with s describing the document; the trailing roles
    // makes a failed assertion show what was found.
    return "roles = [o['role'] for o in s['objects']]\nassert roles == " + list + ", roles\n";
}

TEST(WriteKVDOption, Validity) {
    struct Case {
        const char* name;
        void (*set)(KEL_WriteKVDOption&);
        bool valid;
    };
    // The two zoom cases differ only in resolution, which shows that the zoom limit depends on it.
    // The margin cases show that the bound at 240000 is not symmetric: 240001 is refused, -240001
    // is taken.
    const Case cases[] = {
        {"defaults", [](KEL_WriteKVDOption&) {}, true},
        {"zoom 400 at 40 dpi",
         [](KEL_WriteKVDOption& o) {
             o.x_zoom(400);
             o.x_resolution(40);
         },
         false},
        {"zoom 400 at 50 dpi",
         [](KEL_WriteKVDOption& o) {
             o.x_zoom(400);
             o.x_resolution(50);
         },
         true},
        {"zoom 7.9", [](KEL_WriteKVDOption& o) { o.y_zoom(7.9); }, false},
        {"rotation 270", [](KEL_WriteKVDOption& o) { o.rotate_angle(270); }, true},
        {"rotation 360", [](KEL_WriteKVDOption& o) { o.rotate_angle(360); }, false},
        {"rotation 45", [](KEL_WriteKVDOption& o) { o.rotate_angle(45); }, false},
        {"margin 240001", [](KEL_WriteKVDOption& o) { o.x_margin(240001); }, false},
        {"margin -240001", [](KEL_WriteKVDOption& o) { o.x_margin(-240001); }, true},
        {"offset 240000", [](KEL_WriteKVDOption& o) { o.y_offset(240000); }, true},
    };
    for (const Case& c : cases) {
        KEL_WriteKVDOption option;
        c.set(option);
        EXPECT_EQ(option.is_valid(), c.valid) << c.name;
        // A setting lost in copying would turn an invalid option into a valid one here.
        KEL_WriteKVDOption copy(option);
        EXPECT_EQ(copy.is_valid(), c.valid) << c.name;
        // Invalid options go on to the write operation, which must refuse them itself and report
        // under its own name.
        if (c.valid) continue;
        Document doc;
        Page page;
        EXPECT_EQ(KEL_WriteKVD(doc.job).engine(page.source(doc.job), doc.kvd, option, true),
                  nullptr);
        EXPECT_EQ(doc.job.status().ext_code(), KEL_ERROR_INVALID_PARAM) << c.name;
        EXPECT_STREQ(doc.job.status().message(), "KEL_WriteKVD::engine()");
    }
}

TEST(WriteKVDCode, ThumbnailSizeAndJpegScale) {
    Job job;
    Page a4;
    a4.width = 2480;
    a4.height = 3508;
    KEL_Header a4_header(job);
    a4.describe(a4_header);
    // At 300 pixels per inch, 2480 x 12.5 / 300 is 103.3 and 3508 x 12.5 / 300 is 146.2; both lose
    // their fraction.
    const auto t = KEL_WriteKVDCode::thumbnail_size(a4_header, KEL_WriteKVDOption());
    EXPECT_EQ(t.width, 103u);
    EXPECT_EQ(t.height, 146u);
    Page square;
    square.width = square.height = 2000;
    KEL_Header h(job);
    square.describe(h);
    // The smallest scale that still covers the thumbnail wins: 2000 x 32 / 256 is 250, enough for
    // 200 but not for 300, which needs 64 and gives 500. In the third case the 600 side decides,
    // and 1001 is just above the 1000 that 128 gives.
    EXPECT_EQ(KEL_WriteKVDCode::jpeg_scale_ratio(h, {200, 200}), 32u);
    EXPECT_EQ(KEL_WriteKVDCode::jpeg_scale_ratio(h, {300, 300}), 64u);
    EXPECT_EQ(KEL_WriteKVDCode::jpeg_scale_ratio(h, {600, 300}), 128u);
    EXPECT_EQ(KEL_WriteKVDCode::jpeg_scale_ratio(h, {1001, 300}), 256u);
}

// Refusals before anything is appended.
TEST(WriteKVD, SourceRefusals) {
    struct Case {
        const char* name;
        unsigned bits, channels;
        const KEL_ColorType* (*colour)();
        unsigned int code;
    };
    // The first case finds no default encoder. The other two do get one and are then refused for
    // their colour type, with the same code.
    const Case cases[] = {
        {"two channels: no default encoder", 8, 2, &KEL_ColorType::unknown,
         KEL_ERROR_NOT_SUPPORTED},
        {"raw s_rgb", 8, 3, &KEL_ColorType::s_rgb, KEL_ERROR_NOT_SUPPORTED},
        {"1-bit gray", 1, 1, &KEL_ColorType::gray, KEL_ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        Document doc;
        Page page;
        page.bits = c.bits;
        page.channels = c.channels;
        page.colour = c.colour();
        EXPECT_EQ(KEL_WriteKVD(doc.job).engine(page.source(doc.job), doc.kvd, true), nullptr);
        EXPECT_EQ(doc.job.status().ext_code(), c.code) << c.name;
        EXPECT_STREQ(doc.job.status().message(), "KEL_WriteKVD::engine()") << c.name;
    }
    Document doc;
    // Without an upstream there is no header to judge, so the code is that of a bad argument and
    // not of an unsupported page.
    EXPECT_EQ(KEL_WriteKVD(doc.job).engine(nullptr, doc.kvd, true), nullptr);
    EXPECT_EQ(doc.job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
}

TEST(WriteKVDCodeEngine, AcceptanceTest) {
    struct Case {
        const char* name;
        std::uint64_t width, height;
        unsigned bits, channels;
        const KEL_ColorType* (*colour)();
        const KEL_EncodeType* (*code)();
        bool taken;
    };
    // The first three cases bracket the smallest bilevel page: 8 columns or 1 row is too small, 9
    // x 2 is taken. The large one has rows of 8192 bytes, and 32000 such rows make exactly
    // max_page_bytes, so 32002 rows exceed it. For JPEG the widest page taken is 65500.
    const Case cases[] = {
        {"1-bit 8 wide", 8, 2, 1, 1, &KEL_ColorType::gray_reverse, &KEL_EncodeType::mmr, false},
        {"1-bit 1 high", 9, 1, 1, 1, &KEL_ColorType::gray_reverse, &KEL_EncodeType::mmr, false},
        {"1-bit 9 x 2", 9, 2, 1, 1, &KEL_ColorType::gray_reverse, &KEL_EncodeType::mh, true},
        {"1-bit too big", 65535, 32002, 1, 1, &KEL_ColorType::gray_reverse, &KEL_EncodeType::mmr,
         false},
        {"gray JPEG", 65500, 1, 8, 1, &KEL_ColorType::gray, &KEL_EncodeType::jpeg, true},
        {"gray JPEG too wide", 65501, 1, 8, 1, &KEL_ColorType::gray, &KEL_EncodeType::jpeg, false},
        {"ycbcr JPEG", 10, 10, 8, 3, &KEL_ColorType::ycbcr, &KEL_EncodeType::jpeg, true},
        {"s_rgb JPEG", 10, 10, 8, 3, &KEL_ColorType::s_rgb, &KEL_EncodeType::jpeg, false},
        {"layered", 10, 10, 8, 3, &KEL_ColorType::ycbcr, &KEL_EncodeType::qv_mrcs, false},
    };
    Job job;
    // The check reads only the header, so one sink that was never initiated serves all the cases.
    KEL_WriteKVDCodeEngine sink(job);
    for (const Case& c : cases) {
        KEL_Header h(job);
        h.width = c.width;
        h.height = c.height;
        h.bits = static_cast<std::uint16_t>(c.bits);
        h.channels = static_cast<std::uint16_t>(c.channels);
        h.color_type(c.colour());
        h.encode_type(c.code());
        EXPECT_EQ(sink.check_src_condition(&h), c.taken) << c.name;
    }
}

// Gray, colour and bilevel pages with and without thumbnails; the states of the sink.
TEST(WriteKVD, PagesAndThumbnails) {
    Document doc;
    Page gray, colour, bilevel;
    colour.channels = 3;
    colour.colour = KEL_ColorType::ycbcr();
    bilevel.bits = 1;
    bilevel.colour = KEL_ColorType::gray_reverse();
    KEL_WriteKVD writer(doc.job);
    // These are page_data, thumbnail_data and written. A page without a thumbnail passes through
    // the same states, so only the roles in the finished file tell the two apart.
    const std::vector<int> with = {2, 4, 1};
    EXPECT_EQ(doc.run(writer.engine(gray.source(doc.job), doc.kvd, true)), with);
    EXPECT_EQ(doc.run(writer.engine(colour.source(doc.job), doc.kvd, true)), with);
    EXPECT_EQ(doc.run(writer.engine(bilevel.source(doc.job), doc.kvd, true)), with);
    EXPECT_EQ(doc.run(writer.engine(gray.source(doc.job), doc.kvd, false)), with);
    EXPECT_EQ(doc.job.status().ext_code(), KEL_SUCCESS) << doc.job.status().message();
    // All four pages are in one document: three image and thumbnail pairs, then the image made
    // without a thumbnail.
    EXPECT_EQ(doc.check(roles_are("['image', 'thumbnail'] * 3 + ['image']")), "");
}

// A page of four flat quarters, each of the given samples (one value per channel).
Page quarters(unsigned channels, const std::vector<std::vector<std::uint8_t>>& colours) {
    Page p;
    p.width = 800;
    p.height = 600;
    p.channels = channels;
    p.colour = channels == 3 ? KEL_ColorType::ycbcr() : KEL_ColorType::gray();
    for (std::uint64_t y = 0; y < p.height; ++y) {
        for (std::uint64_t x = 0; x < p.width; ++x) {
            // The lower half adds 2 and the right half adds 1, so the pixel at (400, 0) takes
            // colour 1 and the one at (400, 300) takes colour 3.
            const auto& c = colours[(y >= p.height / 2 ? 2 : 0) + (x >= p.width / 2 ? 1 : 0)];
            // Samples are stored interleaved, pixel by pixel. Since rows is no longer empty,
            // source() leaves out its own pattern.
            p.rows.insert(p.rows.end(), c.begin(), c.end());
        }
    }
    return p;
}

// Python: every quarter's interior of the thumbnail (33 x 25 for the 800 x 600 page) within
// 2 of its colour; `want` lists the four colours as RGB.
std::string quarters_check(const std::string& want) {
    // The sampled ranges keep clear of the borders and of the middle, columns 14 to 18 and rows 10
    // to 14, where scaling and JPEG coding mix neighbouring quarters. The thumbnail may have been
    // dumped under either extension, so both are tried.
    return R"(
import io, os
from PIL import Image
n = [i for i, o in enumerate(s['objects']) if o['role'] == 'thumbnail'][0]
name = os.path.join(dump, 'object-%d' % n)
im = Image.open(name + '.raw' if os.path.exists(name + '.raw') else name + '.bin')
im = im.convert('RGB')
assert im.size == (33, 25), im.size
want = )" + want +
           R"(
for qy, ys in enumerate((range(2, 10), range(15, 23))):
    for qx, xs in enumerate((range(2, 14), range(19, 31))):
        w = want[qy * 2 + qx]
        for y in ys:
            for x in xs:
                got = im.getpixel((x, y))
                assert all(abs(a - b) <= 2 for a, b in zip(got, w)), (x, y, got, w)
)";
}

TEST(WriteKVD, ThumbnailPixels) {
    {
        Document doc;
        // With four different grays, a flipped or shifted thumbnail fails as surely as one with
        // wrong levels.
        Page page = quarters(1, {{30}, {90}, {160}, {230}});
        EXPECT_EQ(doc.run(KEL_WriteKVD(doc.job).engine(page.source(doc.job), doc.kvd, true)).size(),
                  3u);
        EXPECT_EQ(doc.check(quarters_check("[(30,) * 3, (90,) * 3, (160,) * 3, (230,) * 3]")), "");
    }
    {
        // sRGB of each YCbCr colour by the JFIF equations.
        Document doc;
        // The second colour, for example, has y 81, cb 90 and cr 240, which comes to RGB (238, 14,
        // 14). Swapped chroma channels would therefore show at once.
        Page page = quarters(3, {{128, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}});
        EXPECT_EQ(doc.run(KEL_WriteKVD(doc.job).engine(page.source(doc.job), doc.kvd, true)).size(),
                  3u);
        EXPECT_EQ(doc.check(quarters_check(R"([tuple(max(0, min(255, round(v))) for v in
        (y + 1.402 * (cr - 128), y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128),
         y + 1.772 * (cb - 128))) for y, cb, cr in
        ((128, 128, 128), (81, 90, 240), (145, 54, 34), (41, 240, 110))])")),
                  "");
    }
    {
        // Bit 0 is white, bit 1 black; the padding bits of each row are set.
        Document doc;
        Page page;
        // A row of 797 pixels takes 100 bytes, so the last byte holds 5 pixels and 3 padding bits.
        page.width = 797;
        page.height = 600;
        page.bits = 1;
        page.colour = KEL_ColorType::gray_reverse();
        const std::size_t row = (page.width + 7) / 8;
        for (std::uint64_t y = 0; y < page.height; ++y) {
            for (std::size_t x = 0; x < row; ++x) {
                // Byte 50 is the first to reach column 400, so columns 0 to 399 are white and the
                // rest black.
                const bool right = x * 8 >= 400;
                page.rows.push_back(x + 1 == row ? 0xFF : right ? 0xFF : 0x00);
            }
        }
        EXPECT_EQ(doc.run(KEL_WriteKVD(doc.job).engine(page.source(doc.job), doc.kvd, true)).size(),
                  3u);
        // Here the outer columns and every row are checked as well, because each half is flat from
        // top to bottom. Only columns 14 to 18, around the edge between the halves, are left out.
        EXPECT_EQ(doc.check(R"(
import os
from PIL import Image
n = [i for i, o in enumerate(s['objects']) if o['role'] == 'thumbnail'][0]
name = os.path.join(dump, 'object-%d' % n)
im = Image.open(name + '.raw' if os.path.exists(name + '.raw') else name + '.bin').convert('L')
assert im.size == (33, 25), im.size
for y in range(25):
    for x in list(range(0, 14)) + list(range(19, 33)):
        want = 255 if x < 16 else 0
        assert abs(im.getpixel((x, y)) - want) <= 2, (x, y, im.getpixel((x, y)))
)"),
                  "");
    }
}

// The output-storage form makes a KVD storage over a plain storage and lets it go.
TEST(WriteKVD, OverAPlainStorage) {
    Job job;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    Page page;
    // The storage is given as its base type and is not a KVD storage, so engine() makes one over
    // it. After this call only the sink keeps that one alive.
    KEL_Engine* sink = KEL_WriteKVD(job).engine(page.source(job), memory, true);
    ASSERT_NE(sink, nullptr) << job.status().message();
    while (sink->execute()) {
    }
    // This also ends the document, since the sink was the last holder of the KVD storage; the
    // bytes are complete only afterwards.
    sink->destroy();
    job.clear();
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
    EXPECT_EQ(
        kvdlib::testing::checkWithReader(contents(memory), roles_are("['image', 'thumbnail']")),
        "");
    memory->destroy();
    // The cast picks the overload: a bare nullptr would fit the output storage and the KVD storage
    // forms equally well and would not compile.
    EXPECT_EQ(
        KEL_WriteKVD(job).engine(page.source(job), static_cast<KEL_OutputStorage*>(nullptr), true),
        nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    job.clear();
}

TEST(WriteKVD, PageLimit) {
    Document doc;
    Page page;
    // The smallest bilevel page that the acceptance test takes, which keeps the many pages cheap.
    page.width = 9;
    page.height = 2;
    page.bits = 1;
    page.colour = KEL_ColorType::gray_reverse();
    // The document takes 999 pages; every one must run to its end before the next call is refused.
    for (int i = 0; i < 999; ++i) {
        ASSERT_EQ(
            doc.run(KEL_WriteKVD(doc.job).engine(page.source(doc.job), doc.kvd, false)).size(), 3u)
            << i << doc.job.status().message();
    }
    EXPECT_EQ(KEL_WriteKVD(doc.job).engine(page.source(doc.job), doc.kvd, false), nullptr);
    // The refusal comes from the KEL_WriteKVDCode step, after the source and encoder were
    // accepted, and it carries a warning code.
    EXPECT_EQ(doc.job.status().ext_code(), KEL_WARNING_INVALID_OPERATION);
    EXPECT_STREQ(doc.job.status().message(), "KEL_WriteKVDCode::engine()");
}

// Counts every byte fed as if the page were far larger.
class HugePageSink : public KEL_WriteKVDCodeEngine {
public:
    using KEL_WriteKVDCodeEngine::KEL_WriteKVDCodeEngine;

protected:
    std::uint32_t counted(std::uint32_t bytes) const override {
        // Any feed, however short, now counts as more than the limit, and for a small page the sum
        // stays well within 32 bits.
        return bytes + KEL_WriteKVDCodeEngine::max_page_bytes;
    }
};

// The coded page of an 8-bit source and a reader of it.
KEL_SrcBuffer* coded_reader(Job& job, Page& page, KEL_Encode& encoder, KEL_Header& header) {
    // Returns null when a step fails. Otherwise the caller gets a copy of the coded header and a
    // reader that it must destroy itself.
    KEL_Engine* coded = encoder.engine(page.source(job));
    if (coded == nullptr) return nullptr;
    if (!header.copy_from(*coded->header())) return nullptr;
    return coded->src_buffer();
}

TEST(WriteKVDCodeEngine, PageDataAboveTheLimit) {
    Document doc;
    Page page;
    KEL_EncodeJPEG jpeg(doc.job);
    KEL_Header header(doc.job);
    KEL_SrcBuffer* src = coded_reader(doc.job, page, jpeg, header);
    ASSERT_NE(src, nullptr);
    auto* sink = kel_construct<HugePageSink>(doc.job);
    // The sink is initiated directly because KEL_WriteKVD would build the ordinary class. The null
    // is the thumbnail chain, which this test does without.
    ASSERT_TRUE(sink->initiate(&header, src, doc.kvd, KEL_WriteKVDOption(), nullptr));
    // The first stream already fails, and the state goes to ended, not to written.
    EXPECT_FALSE(sink->execute());
    EXPECT_EQ(sink->state(), KEL_WriteKVDCodeEngine::ended);
    EXPECT_EQ(doc.job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(doc.job.status().message(), "KEL_WriteKVDCodeEngine::engine()");
    // The sink reads from src, so it goes first.
    sink->destroy();
    src->destroy();
}

// A page the storage will not start is not ended either.
TEST(WriteKVDCodeEngine, RefusedPageStart) {
    Document doc;
    Page page;
    KEL_EncodeJPEG jpeg(doc.job);
    KEL_Header header(doc.job);
    KEL_SrcBuffer* src = coded_reader(doc.job, page, jpeg, header);
    ASSERT_NE(src, nullptr);
    // KEL_WriteKVD would refuse this option before any sink existed; initiating the sink directly
    // brings the storage's own check into play.
    KEL_WriteKVDOption invalid;
    invalid.rotate_angle(45);
    auto* sink = kel_construct<KEL_WriteKVDCodeEngine>(doc.job);
    EXPECT_FALSE(sink->initiate(&header, src, doc.kvd, invalid, nullptr));
    EXPECT_EQ(sink->state(), KEL_WriteKVDCodeEngine::page_refused);
    sink->destroy();
    // Looked at after the sink is gone: the message is still that of the refused start, so
    // terminating the sink did not try to end a page and record a second failure.
    EXPECT_STREQ(doc.job.status().message(), "KEL_WriteKVDStorageImpl::start_page()");
    EXPECT_EQ(doc.kvd->n_pages(), 0u);
    src->destroy();
}

// A source of no rows whose header says how it is coded.
KEL_Engine* labelled(Job& job, unsigned bits, const KEL_ColorType* colour,
                     const KEL_EncodeType* code) {
    // Static because the source refers to this byte after the function has returned. Its value
    // does not matter, as only the header is looked at.
    static std::uint8_t byte = 0;
    KEL_Header h(job);
    h.width = h.height = 8;
    h.bits = static_cast<std::uint16_t>(bits);
    // Only s_rgb gets three channels here; the other colour types passed to this function are
    // single-channel.
    h.channels = colour == KEL_ColorType::s_rgb() ? 3 : 1;
    h.color_type(colour);
    h.encode_type(code);
    return KEL_ReadByteArray(job).engine(h, &byte, 1, nullptr);
}

TEST(AttributeCheckerForKVD, Layers) {
    Job job;
    const auto region = amf_example::rectangle(0, 0, 8, 8);
    const auto colour = [&job](unsigned bits, const KEL_ColorType* type) {
        KEL_Vector<unsigned int> components(job);
        // The component count must fit the colour type: four for cmyk, one for gray, three for the
        // others used here.
        const std::size_t n = type == KEL_ColorType::cmyk()   ? 4
                              : type == KEL_ColorType::gray() ? 1
                                                              : 3;
        components.assign(n, 100);
        return KEL_ColorValue(job, static_cast<unsigned short>(bits), type, components);
    };
    const auto mask = [&job](const KEL_EncodeType* code) {
        return labelled(job, 1, KEL_ColorType::gray_reverse(), code);
    };
    struct Case {
        const char* name;
        KEL_MLTData* layer;
        bool hidden;
        bool taken;
    };
    // Layers are refused for their coding (raw masks, raw images), their colour (cmyk, s_rgb in an
    // image) or their depth (16 bits). s_rgb is accepted as the flat colour of a mask though not
    // for a JPEG image. The last case has a colour that would be refused if it were visible.
    const Case cases[] = {
        {"masked image",
         KEL_MLTMaskedImage::create(job, region, mask(KEL_EncodeType::raw()),
                                    mask(KEL_EncodeType::mmr())),
         false, false},
        {"MH mask, s_rgb",
         KEL_MLTMaskedColor::create(job, region, colour(8, KEL_ColorType::s_rgb()),
                                    mask(KEL_EncodeType::mh())),
         false, true},
        {"MMR mask, adobe_rgb",
         KEL_MLTMaskedColor::create(job, region, colour(8, KEL_ColorType::adobe_rgb()),
                                    mask(KEL_EncodeType::mmr())),
         false, true},
        {"raw mask",
         KEL_MLTMaskedColor::create(job, region, colour(8, KEL_ColorType::gray()),
                                    mask(KEL_EncodeType::raw())),
         false, false},
        {"MMR mask, cmyk",
         KEL_MLTMaskedColor::create(job, region, colour(8, KEL_ColorType::cmyk()),
                                    mask(KEL_EncodeType::mmr())),
         false, false},
        {"gray JPEG image",
         KEL_MLTUnmaskedImage::create(
             job, region, labelled(job, 8, KEL_ColorType::gray(), KEL_EncodeType::jpeg())),
         false, true},
        {"raw gray image",
         KEL_MLTUnmaskedImage::create(
             job, region, labelled(job, 8, KEL_ColorType::gray(), KEL_EncodeType::raw())),
         false, false},
        {"s_rgb JPEG image",
         KEL_MLTUnmaskedImage::create(
             job, region, labelled(job, 8, KEL_ColorType::s_rgb(), KEL_EncodeType::jpeg())),
         false, false},
        {"ycbcr colour",
         KEL_MLTUnmaskedColor::create(job, region, colour(8, KEL_ColorType::ycbcr())), false, true},
        {"16-bit colour",
         KEL_MLTUnmaskedColor::create(job, region, colour(16, KEL_ColorType::gray())), false,
         false},
        {"hidden cmyk colour",
         KEL_MLTUnmaskedColor::create(job, region, colour(8, KEL_ColorType::cmyk())), true, true},
    };
    AttributeCheckerForKVD checker;
    for (const Case& c : cases) {
        ASSERT_NE(c.layer, nullptr) << c.name;
        c.layer->visible(!c.hidden);
        // Stays false when no cast below matches, so a layer of an unexpected class cannot pass as
        // taken.
        bool taken = false;
        // The visitor is called directly for the layer's class, so each answer is the checker's
        // own and not that of a walk over a page.
        if (auto* l = dynamic_cast<KEL_MLTMaskedImage*>(c.layer)) {
            taken = checker.visit_masked_image(l, 0, 0);
        } else if (auto* l = dynamic_cast<KEL_MLTMaskedColor*>(c.layer)) {
            taken = checker.visit_masked_color(l, 0, 0);
        } else if (auto* l = dynamic_cast<KEL_MLTUnmaskedImage*>(c.layer)) {
            taken = checker.visit_unmasked_image(l, 0, 0);
        } else if (auto* l = dynamic_cast<KEL_MLTUnmaskedColor*>(c.layer)) {
            taken = checker.visit_unmasked_color(l, 0, 0);
        }
        EXPECT_EQ(taken, c.taken) << c.name;
        c.layer->destroy();
    }
    job.clear();
}

// The example page's pieces: a gray JPEG and a striped mask.
struct LayeredPieces {
    Job& job;
    std::vector<std::uint8_t> jpeg;
    amf_example::Mask mask;

    explicit LayeredPieces(Job& j) : job(j) {
        Page bottom;
        bottom.width = 240;
        bottom.height = 180;
        KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
        KEL_EncodeJPEG encoder(job);
        // The coded page is pulled through a plain storage writer to get its bytes. If the chain
        // cannot be built, nothing is written and the user of these pieces has to notice the empty
        // jpeg.
        if (auto* writer = KEL_WriteStorage(job).engine(encoder.engine(bottom.source(job)), memory,
                                                        0, 0, 0, KEL_Endian::little)) {
            while (writer->execute()) {
            }
            writer->destroy();
        }
        jpeg = contents(memory);
        memory->destroy();
        mask.width = 120;
        mask.height = 60;
        // 15 bytes make a row of 120 pixels. As 15 is a multiple of 3, every row repeats the same
        // bytes, 0xFF, 0x18, 0x18, which gives vertical stripes.
        for (std::uint64_t i = 0; i < 15 * 60; ++i) mask.rows.push_back(i % 3 == 0 ? 0xFF : 0x18);
    }
};

// Layered pages get as far as the sink, which does not take them.
TEST(WriteKVDCode, LayeredPagesEndAtTheSink) {
    Document doc;
    LayeredPieces pieces(doc.job);
    // Tells a failed preparation apart from the refusal this test is about.
    ASSERT_FALSE(pieces.jpeg.empty());
    KEL_Engine* sink =
        KEL_WriteKVDCode(doc.job).engine(amf_example::make_page(doc.job, pieces.jpeg, pieces.mask),
                                         doc.kvd, KEL_WriteKVDOption(), true);
    EXPECT_EQ(sink, nullptr);
    EXPECT_EQ(doc.job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    // The name in the message matters: it shows that the layers got through the earlier checks and
    // that the sink itself turned the page down.
    EXPECT_STREQ(doc.job.status().message(), "KEL_WriteKVDCodeEngine::initiate()");
}

TEST(WriteKVD, EncodeAMF) {
    {
        Document doc;
        LayeredPieces pieces(doc.job);
        // The command and the encoder over it are declared before the option that points at them,
        // so both outlive its use.
        testing::MrcTestCommand command(doc.job, pieces.jpeg, pieces.mask);
        KEL_WriteKVDOption::EncodeAMF amf(doc.job, &command, 300, 300);
        EXPECT_EQ(amf.type(), KEL_EncodeType::qv_mrcs());
        KEL_WriteKVDOption option;
        option.encode(&amf);
        Page page;
        page.width = 240;
        page.height = 180;
        // The layered coding passes check_src_condition, so the encoder does run; the refusal
        // comes later, from the sink, as for a ready-made layered page.
        EXPECT_EQ(KEL_WriteKVD(doc.job).engine(page.source(doc.job), doc.kvd, option, true),
                  nullptr);
        EXPECT_EQ(doc.job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
        EXPECT_STREQ(doc.job.status().message(), "KEL_WriteKVDCodeEngine::initiate()");
    }
    Job job;
    // A constructor cannot return a failure, so the missing command shows in the job's status, and
    // the encoder then gives null for any source.
    KEL_WriteKVDOption::EncodeAMF none(job, nullptr, 300, 300);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "EncodeAMF::EncodeAMF()");
    Page page;
    EXPECT_EQ(none.engine(page.source(job)), nullptr);
    job.clear();
}

}  // namespace
}  // namespace kel
