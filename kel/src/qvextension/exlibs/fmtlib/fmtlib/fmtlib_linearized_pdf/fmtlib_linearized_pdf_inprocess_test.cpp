// The input side's layered-page splitting: a stream of the layered model's writer cut at every
// byte, wrong magic numbers, a short first block and the object limit of a page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_amf_split.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_pages.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::LpdfCallDriver;
using fmtlib_testing::LpdfInputPage;
using fmtlib_testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// The splitter's calls as text, an object's data pieces joined: cutting the stream must not
// change it.
struct Log {
    std::string text;
    Bytes data;
    // The lambdas capture nothing, so they convert to plain function pointers; the log reaches
    // them through the first field. The Log must outlive the sink and stay at the same address.
    FmtLibAmfSink sink() {
        return FmtLibAmfSink{
            this,
            [](void* u, const uint8_t* h) {
                // Only the four magic bytes of the header enter the log.
                static_cast<Log*>(u)->text += "header " + std::string(h, h + 4) + "\n";
                return 0;
            },
            [](void* u, const uint32_t* w) {
                Log& l = *static_cast<Log*>(u);
                l.text += "start";
                for (int i = 0; i < FMTLIB_AMF_RECORD_WORDS; ++i) {
                    l.text += " " + std::to_string(w[i]);
                }
                l.text += "\n";
                return 0;
            },
            [](void* u, const uint8_t* d, uint32_t n) {
                Log& l = *static_cast<Log*>(u);
                // Pieces are collected here and printed as one hex string when the object ends, so
                // the text does not show how the data was cut.
                l.data.insert(l.data.end(), d, d + n);
                return n == 0 ? 1 : 0;  // no empty data call
            },
            [](void* u) {
                Log& l = *static_cast<Log*>(u);
                l.text += "end " + fmtlib_testing::hex_digits(l.data.data(), l.data.size()) + "\n";
                l.data.clear();
                return 0;
            }};
    }
};

// `cuts` are ascending offsets into the stream, and the stream's size is added as the last one.
// Cuts {5, 31} give the blocks 0 to 5, 5 to 31, and 31 to the end.
std::string split(const Bytes& stream, const std::vector<std::size_t>& cuts) {
    Log log;
    const FmtLibAmfSink sink = log.sink();
    FmtLibAmfSplitter s{};
    std::size_t at = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(stream.size());
    for (std::size_t end : ends) {
        // A cut at 0 or a repeated cut would make an empty block, so it is skipped.
        if (end == at) continue;
        if (FmtLibAmfSplit(&s, &sink, stream.data() + at, static_cast<uint32_t>(end - at)) != 0) {
            return "failed at " + std::to_string(at);
        }
        at = end;
    }
    // The fill count of the unfinished record is part of the result, so two runs match only if
    // they also leave the same number of bytes waiting.
    return log.text + "left " + std::to_string(s.record_fill) + "\n";
}

TEST(LinearizedZefroSplit, EveryCutGivesTheCallsOfTheWholeStream) {
    TempDir dir;
    const Bytes stream = fmtlib_testing::lpdf_amf_stream(dir.path(), 48, 30);
    // A 32-byte header, two records of 23 words (92 bytes each) and a 16-byte trailer make 232
    // bytes. Anything above that is object data, which the cuts must also pass through.
    ASSERT_GT(stream.size(), 32u + 2 * 92 + 16);
    const std::string whole = split(stream, {});
    // Two objects, each ended, and the 16-byte trailer left waiting.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 1 + 2 * 2 + 1) << whole;
    EXPECT_NE(whole.find("left 16\n"), std::string::npos);
    // Tries each two-block split of the stream; the list built afterwards feeds it one byte at a
    // time.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        ASSERT_EQ(split(stream, {cut}), whole) << "cut at " << cut;
    }
    std::vector<std::size_t> every;
    for (std::size_t cut = 1; cut < stream.size(); ++cut) every.push_back(cut);
    EXPECT_EQ(split(stream, every), whole);
}

// A later layered page of a two-page document, its stream given in blocks of `block` bytes.
int second_page_result(const TempDir& dir, const Bytes& stream, std::uint32_t block,
                       int32_t image_count = 3) {
    LpdfInputPage zefro = fmtlib_testing::lpdf_zefro_page(dir.path(), false);
    zefro.data = stream;
    zefro.image_count = image_count;
    // The JPEG page takes the first place, which is the one that gets stored, so the layered page
    // is split directly as its blocks arrive.
    std::vector<LpdfInputPage> pages{fmtlib_testing::lpdf_jpeg_page(dir.path(), 40, 40, false),
                                     std::move(zefro)};
    // The output bytes are dropped, as only the result code matters here.
    LpdfCallDriver driver(dir.path(), [](const std::uint8_t*, std::uint32_t) {});
    return driver.write(fmtlib_testing::lpdf_file_param(2), pages, block);
}

TEST(LinearizedZefroSplit, AnyOtherMagicNumberIsRefused) {
    TempDir dir;
    Bytes stream = fmtlib_testing::lpdf_amf_stream(dir.path(), 48, 30);
    for (const char* magic : {"FMA#", "#AMG", "\0\0\0\0"}) {
        // Exactly four bytes are copied, so the entry made of zero bytes works as well. Each round
        // overwrites the magic of the round before.
        std::memcpy(stream.data(), magic, 4);
        EXPECT_EQ(second_page_result(dir, stream, 10300), FMTLIB_L_PDF_ERR) << magic;
    }
}

TEST(LinearizedZefroSplit, AFirstBlockShorterThanTheHeaderIsGathered) {
    TempDir dir;
    const Bytes stream = fmtlib_testing::lpdf_amf_stream(dir.path(), 48, 30);
    // Both cuts lie inside the 32-byte header, so it is completed only by the third block.
    EXPECT_EQ(split(stream, {5, 31}), split(stream, {}));
    EXPECT_EQ(second_page_result(dir, stream, 5), 0);
    EXPECT_EQ(second_page_result(dir, stream, 31), 0);
}

// A stream of `n` colour areas: objects without data.
Bytes colour_areas(std::uint32_t n) {
    Bytes s(32, 0);
    std::memcpy(s.data(), "#AMF", 4);
    const auto word = [&](uint32_t v) {
        // Lowest byte first: 0x23414D46 is appended as the characters F, M, A, #.
        for (int b = 0; b < 4; ++b) s.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        // 23 words make one record of 92 bytes. No data follows it, so the next record starts at
        // once.
        const uint32_t record[23] = {3, 0,       0,   240, 180, 0, 0,   0,   0, 0, 0, 0,
                                     8, 0x30004, 255, 128, 128, 0, 240, 180, 0, 0, 0};
        for (uint32_t w : record) word(w);
    }
    // Four words form the 16-byte trailer.
    word(0x23414D46);
    word(n + 1);
    word(0);
    word(0);
    return s;
}

TEST(LinearizedZefroSplit, A523rdObjectIsRefused) {
    TempDir dir;
    // 522 objects are the last accepted count. That stream has 32 + 522 * 92 + 16 = 48072 bytes
    // and arrives in five blocks, so the count has to carry over from block to block.
    EXPECT_EQ(second_page_result(dir, colour_areas(522), 10300, 1), 0);
    EXPECT_EQ(second_page_result(dir, colour_areas(523), 10300, 1), FMTLIB_L_PDF_ERR_ARGUMENT);
}

}  // namespace
