// The CCITT operations: pages coded from raw rows and from qv_rle lines against libtiff's fax
// codec, decoding back into both forms, the block shape of the coded data, strips with
// recovery at strip changes, and the reports of damaged or short input.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/core/ccitt/public/kel_decodemh.h"
#include "kel/src/core/ccitt/public/kel_decodemhtoqvrle.h"
#include "kel/src/core/ccitt/public/kel_decodemmr.h"
#include "kel/src/core/ccitt/public/kel_decodemmrtoqvrle.h"
#include "kel/src/core/ccitt/public/kel_decodemr.h"
#include "kel/src/core/ccitt/public/kel_encodemh.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/ccitt/testing/kel_ccitttesting.h"
#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"

namespace kel {
namespace {

using codec_test::Job;
using qvccitt_testing::BitPage;
using Append = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;

// Counts every warning recorded, where the first-error record keeps only one.
int warnings_seen = 0;

// Overriding one overload of status hides the base's others, so the using declaration brings them
// back into view. The counter is global because the job builds its handler itself; decode_strips
// sets it back to zero before each job.
class CountingHandler : public KEL_FirstErrorHandler {
public:
    using KEL_FirstErrorHandler::KEL_FirstErrorHandler;
    using KEL_FirstErrorHandler::status;
    void status(unsigned int code, const char* function, const char* file,
                unsigned int line) override {
        // Other codes pass uncounted. Each report still goes on to the base below, so the status
        // and message a test reads stay those of the first-error record.
        if (code == KEL_WARNING_INVALID_DATA) {
            ++warnings_seen;
        }
        KEL_FirstErrorHandler::status(code, function, file, line);
    }
};

using CountingJob = KEL_ManagerImpl<KEL_MallocMemoryManager, CountingHandler, KEL_BlockWorkflow>;

// Wraps an operation with its default option as an Append. The operation object is a temporary
// made on the job it is given, and it is gone once engine() has returned; the returned engine is
// what the chain keeps.
template <class Op>
Append op() {
    return [](KEL_Manager& job, KEL_Engine* upstream) { return Op(job).engine(upstream); };
}

// The page's rows as qv_rle lines, little-endian 32-bit values.
std::vector<std::uint8_t> run_lines(const BitPage& page) {
    struct Out : QVRLEEncoder::DataOutStream {
        std::vector<std::uint8_t> bytes;
        bool put(std::uint32_t value) override {
            // The low byte goes first whatever the byte order of the machine: 300 becomes 2C 01 00
            // 00, and the end-of-line value becomes FF FF FF FF.
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<std::uint8_t>(value >> shift));
            }
            return true;
        }
    } out;
    QVRLEEncoder encoder(&out, page.width);
    for (std::uint32_t y = 0; y < page.height; ++y) {
        // The encoder appends through Out, so lines follow one another in bytes with no separator
        // other than what the encoder itself puts.
        EXPECT_TRUE(encoder.encode(page.row(y)));
    }
    return out.bytes;
}

// Feeds input through one appended step, under a header made from the page's width and height and
// the given code. The input is not compared with page.rows, so a test may pass coded data, or
// fewer lines than the header announces.
codec_test::Result run(const BitPage& page, const KEL_EncodeType* code,
                       const std::vector<std::uint8_t>& input, const Append& append) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, page.width, page.height, 1, 1, code);
    return codec_test::run(job, header, input, append);
}

// Rows with their padding bits cleared, as a decoder gives them.
std::vector<std::uint8_t> clean_rows(BitPage page) {
    // A width of 203 gives tail 3: 0xFF00 >> 3 is 0x1FE0, cut to 0xE0, which keeps the top three
    // bits of the last byte. With tail 0 the mask would be 0x00 and wipe eight real pixels, hence
    // the test in the loop condition. The page comes by value, so the caller's rows stay as they
    // were.
    const unsigned tail = page.width % 8;
    for (std::uint32_t y = 0; tail != 0 && y < page.height; ++y) {
        page.row(y)[page.row_bytes() - 1] &= static_cast<std::uint8_t>(0xFF00 >> tail);
    }
    return page.rows;
}

// Closing a file opened for writing is what completes it, so the helpers below end the writer's
// scope before they open the same path for reading.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// Describes a one-bit page in which 0 is white, the sense the CCITT codes use. The rows argument
// sets the strip height; passing the page height gives a single strip.
void set_tags(TIFF* tiff, const BitPage& page, std::uint16_t compression, std::uint32_t rows) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
}

// Our coded bytes as the one raw strip of a TIFF, decoded by libtiff.
std::vector<std::uint8_t> libtiff_decode(const BitPage& page, std::uint16_t compression,
                                         const std::vector<std::uint8_t>& coded) {
    const std::string path = codec_test::scratch("raw-strip.tif");
    {
        TiffFile tiff(TIFFOpen(path.c_str(), "w"));
        set_tags(tiff.get(), page, compression, page.height);
        // Zero options mean one-dimensional Group 3 coding, which is what the MH encoder writes.
        // Group 4 data needs no such tag here.
        if (compression == COMPRESSION_CCITTFAX3) {
            TIFFSetField(tiff.get(), TIFFTAG_GROUP3OPTIONS, 0);
        }
        // The raw call stores the bytes as they are, without running libtiff's encoder over them.
        // The const_cast is there because libtiff takes a non-const pointer.
        EXPECT_EQ(TIFFWriteRawStrip(tiff.get(), 0, const_cast<std::uint8_t*>(coded.data()),
                                    static_cast<tmsize_t>(coded.size())),
                  static_cast<tmsize_t>(coded.size()));
    }
    TiffFile tiff(TIFFOpen(path.c_str(), "r"));
    // Sized for the whole page, so the return value below shows whether libtiff got every row out
    // of our data: a short or failed decode gives another number.
    std::vector<std::uint8_t> rows(page.rows.size());
    EXPECT_EQ(TIFFReadEncodedStrip(tiff.get(), 0, rows.data(), static_cast<tmsize_t>(rows.size())),
              static_cast<tmsize_t>(rows.size()));
    std::remove(path.c_str());
    return rows;
}

// libtiff's own G4 coding of the page, one strip.
std::vector<std::uint8_t> libtiff_g4(const BitPage& page) {
    const std::string path = codec_test::scratch("g4.tif");
    {
        TiffFile tiff(TIFFOpen(path.c_str(), "w"));
        set_tags(tiff.get(), page, COMPRESSION_CCITTFAX4, page.height);
        // Here libtiff does the coding, unlike the raw write in libtiff_decode. The result is the
        // size written, or an error value below zero, so anything above 0 passes.
        EXPECT_GT(TIFFWriteEncodedStrip(tiff.get(), 0, const_cast<std::uint8_t*>(page.rows.data()),
                                        static_cast<tmsize_t>(page.rows.size())),
                  0);
    }
    TiffFile tiff(TIFFOpen(path.c_str(), "r"));
    // The raw size is the byte count stored for the strip, so the vector holds exactly the coded
    // data and can be compared with an encoder's output as a whole.
    std::vector<std::uint8_t> raw(TIFFRawStripSize(tiff.get(), 0));
    TIFFReadRawStrip(tiff.get(), 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    std::remove(path.c_str());
    return raw;
}

// Checks each coding in a circle: raw rows and run lines must give the same bytes, libtiff must
// decode them to the page, and both of our decoders must give back the rows and the run lines.
TEST(CCITTOperations, RawRowsAndRunLinesCodeAlikeAndDecodeInLibtiffAndBack) {
    // A width of 203 is 25 bytes and 3 bits, so each row ends in five padding bits. A multiple of
    // 8 would leave the padding checks below with nothing to test.
    const BitPage page = qvccitt_testing::text_page(203, 8, 7);
    const BitPage padded = qvccitt_testing::with_padding_set(page);
    const std::vector<std::uint8_t> expected = clean_rows(page);
    // One entry ties an encoder to the code its output carries, the libtiff compression that reads
    // it and the two decoders that undo it. A new coding needs all of them.
    struct Coding {
        const char* name;
        Append encode;
        const KEL_EncodeType* code;
        std::uint16_t compression;
        Append decode_raw;
        Append decode_runs;
    } codings[] = {
        {"mmr", op<KEL_EncodeMMR>(), KEL_EncodeType::mmr(), COMPRESSION_CCITTFAX4,
         op<KEL_DecodeMMR>(), op<KEL_DecodeMMRToQVRLE>()},
        {"mh", op<KEL_EncodeMH>(), KEL_EncodeType::mh(), COMPRESSION_CCITTFAX3, op<KEL_DecodeMH>(),
         op<KEL_DecodeMHToQVRLE>()},
    };
    for (const Coding& coding : codings) {
        SCOPED_TRACE(coding.name);
        // The later checks compare with these bytes, so a failed encode ends the test at once.
        const auto from_rows = run(page, KEL_EncodeType::raw(), page.rows, coding.encode);
        ASSERT_EQ(from_rows.status, 0u) << from_rows.message;
        // Padding bits are no pixels: setting them must not change a single coded byte.
        EXPECT_EQ(run(padded, KEL_EncodeType::raw(), padded.rows, coding.encode).bytes,
                  from_rows.bytes);
        // The run lines come from the padded rows, so this also fails if QVRLEEncoder takes
        // padding for black pixels.
        EXPECT_EQ(run(page, KEL_EncodeType::qv_rle(), run_lines(padded), coding.encode).bytes,
                  from_rows.bytes);
        // Decoded rows carry cleared padding, so they are compared with the cleaned rows and not
        // with page.rows.
        EXPECT_EQ(libtiff_decode(page, coding.compression, from_rows.bytes), expected);

        const auto rows = run(page, coding.code, from_rows.bytes, coding.decode_raw);
        EXPECT_EQ(rows.status, 0u) << rows.message;
        EXPECT_EQ(rows.bytes, expected);
        const auto lines = run(page, coding.code, from_rows.bytes, coding.decode_runs);
        EXPECT_EQ(lines.status, 0u) << lines.message;
        EXPECT_EQ(lines.bytes, run_lines(page));
    }
}

TEST(CCITTOperations, MmrIsLibtiffsG4WithEofbAndMhHasAnEolPerLineAndRtc) {
    const BitPage page = qvccitt_testing::text_page(203, 8, 7);
    const auto mmr = run(page, KEL_EncodeType::raw(), page.rows, op<KEL_EncodeMMR>());
    // Bit for bit libtiff's G4 (no fill between lines), which ends in EOFB.
    EXPECT_EQ(mmr.bytes, libtiff_g4(page));

    const auto mh = run(page, KEL_EncodeType::raw(), page.rows, op<KEL_EncodeMH>());
    // Count the EOL codes (eleven 0 bits and a 1) of the bit string.
    std::string bits;
    // The high bit of each byte comes first, the order in which the codes were packed: 0x01
    // becomes 00000001.
    for (std::uint8_t byte : mh.bytes) {
        for (int b = 7; b >= 0; --b) {
            bits += (byte >> b & 1) ? '1' : '0';
        }
    }
    int eols = 0;
    // The search goes on 12 bits after a hit, just past the code found. Extra zeros before an EOL
    // do not add to the count, since the pattern matches the last eleven of them and the 1.
    for (std::size_t at = bits.find("000000000001"); at != std::string::npos;
         at = bits.find("000000000001", at + 12)) {
        ++eols;
    }
    EXPECT_EQ(eols, 8 + 6);  // one before each line and the six of RTC
    // Six EOL codes in a row, 72 bits.
    const std::string rtc =
        "000000000001000000000001000000000001000000000001000000000001"
        "000000000001";
    EXPECT_NE(bits.rfind(rtc), std::string::npos);
    // At most 8 bits may follow the last RTC, which leaves room for the fill up to a byte
    // boundary, 7 bits at most, but not for another code of 12 bits.
    EXPECT_GE(bits.rfind(rtc) + rtc.size() + 8, bits.size());
}

// Reads the encoder's output block by block, where the other tests see it joined. The page has to
// code to more than two blocks, and to a size that is no multiple of 4096, for the checks to hold.
TEST(CCITTOperations, CodedDataArrivesInFullBlocksAndOneShorterBlock) {
    const BitPage page = qvccitt_testing::dithered_page(1728, 300);
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, page.width, page.height, 1, 1, KEL_EncodeType::raw());
    KEL_Engine* last =
        KEL_ReadByteArray(job).engine(header, page.rows.data(), page.rows.size(), nullptr);
    last = KEL_EncodeMMR(job).engine(last);
    ASSERT_NE(last, nullptr);
    std::vector<unsigned long> sizes;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ccitt_testing::TestCreator(job).record(last, sizes, bytes));
    // Three blocks or more mean that at least two full ones are looked at. As an ASSERT it also
    // guards the sizes.back() calls below against an empty vector.
    ASSERT_GE(sizes.size(), 3u);
    // The last block is left out, as it may be shorter. Writing i + 1 < size avoids size - 1,
    // which would wrap round for an empty vector.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i], 4096u);
    }
    EXPECT_LT(sizes.back(), 4096u);
    EXPECT_GT(sizes.back(), 0u);
    EXPECT_EQ(job.status().ext_code(), 0u);
    // The joined blocks must still be libtiff's coding, so nothing was lost or repeated where one
    // block ends and the next begins.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), libtiff_g4(page));
}

// Short pages give a warning when the encoder engine terminates, while malformed run lines give an
// error from execute.
TEST(CCITTOperations, EncodeReportsPagesEndingEarlyAndBadRunLines) {
    const BitPage page = qvccitt_testing::text_page(64, 8, 3);
    // Just the height in the header grows; the rows are still those of 8 lines. run() reads no
    // more than the width and height from it.
    BitPage tall = page;
    tall.height = 9;
    // The source ends after 8 of 9 lines: no end marker, and a warning.
    for (const Append& encode : {op<KEL_EncodeMMR>(), op<KEL_EncodeMH>()}) {
        // The bytes are read as a page of 8 rows, which matches their length, and the header is
        // raised to 9 rows right before the encoder. The encoder thus expects a row that does not
        // come.
        const auto raw = run(page, KEL_EncodeType::raw(), page.rows,
                             [&](KEL_Manager& job, KEL_Engine* upstream) {
                                 KEL_Header nine(job);
                                 nine.copy_from(*upstream->header());
                                 nine.height = 9;
                                 return encode(job, KEL_RewriteHeader(job).engine(upstream, nine));
                             });
        EXPECT_EQ(raw.status, KEL_WARNING_INVALID_DATA);
        // Just the end of the name is compared, which is enough to tell that the report came at
        // termination and not from a row.
        EXPECT_NE(raw.message.find("::terminate()"), std::string::npos) << raw.message;
        // Run lines have no fixed length, so here the header can announce 9 lines from the start,
        // without a rewrite.
        const auto lines = run(tall, KEL_EncodeType::qv_rle(), run_lines(page), encode);
        EXPECT_EQ(lines.status, KEL_WARNING_INVALID_DATA);
        EXPECT_EQ(lines.message, "KEL_EncodeQVRLEToCCITTEngine::terminate()");
    }
    auto values = [](std::vector<std::uint32_t> v) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t x : v) {
            for (int s = 0; s < 32; s += 8) {
                bytes.push_back(static_cast<std::uint8_t>(x >> s));
            }
        }
        return bytes;
    };
    // Ten pixels in one line, numbered 0 to 9. The cases below give runs as start and inclusive
    // end, with a line closed by two end-of-line values.
    BitPage narrow = qvccitt_testing::blank_page(10, 1);
    const std::uint32_t eol = 0xFFFFFFFFu;
    // Ten pixels hold at most five separate runs, as in 0, 2, 4, 6 and 8, so the sixth at 9
    // touches the fifth. In the second case the run 1 to 2 follows 5 to 6, and in the third the
    // run ends at 12, past pixel 9.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> input;
    } cases[] = {
        {"six runs in ten pixels", values({0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 9, 9, eol, eol})},
        {"runs out of order", values({5, 6, 1, 2, eol, eol})},
        {"run past the width", values({3, 12, eol, eol})},
        {"half a pair",
         [&] {
             // Four values are 16 bytes; without the last one 12 remain. 12 % 8 is 4, so the
             // engine refuses the block before it looks at a single pair.
             auto v = values({1, 2, eol, eol});
             v.resize(v.size() - 4);
             return v;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases go through the MMR encoder, but the message names the run-line engine that
        // makes the report.
        const auto result = run(narrow, KEL_EncodeType::qv_rle(), c.input, op<KEL_EncodeMMR>());
        EXPECT_EQ(result.status, KEL_ERROR_INVALID_DATA);
        EXPECT_EQ(result.message, "KEL_EncodeQVRLEToCCITTEngine::execute()");
    }
}

// Covers what an operation does before coding starts: the option it keeps, input already in its
// output form, input in a wrong form, and a null engine.
TEST(CCITTOperations, OperationsPassTheirOwnFormAndRefuseOthers) {
    Job job;
    KEL_EncodeMMROption option(job);
    // The operation clears this flag in its own copy of the option but leaves end_marker as given,
    // which the checks on kept show.
    option.unsupported_mode = true;
    option.end_marker = false;
    const KEL_EncodeMMR mmr(job, option);
    const auto* kept = static_cast<const KEL_EncodeMMROption*>(mmr.option());
    EXPECT_FALSE(kept->unsupported_mode);
    EXPECT_FALSE(kept->end_marker);
    EXPECT_EQ(mmr.type(), KEL_EncodeType::mmr());

    const BitPage page = qvccitt_testing::blank_page(10, 1);
    // Input already in the output form goes through with status 0. A wrong form is refused in
    // different places: EncodeMH reports from the operation's engine(), DecodeMH from the
    // initiate() of its engine.
    struct Case {
        const char* name;
        const KEL_EncodeType* code;
        Append append;
        unsigned int status;
        std::string message;
    } cases[] = {
        {"mh to EncodeMH passes", KEL_EncodeType::mh(), op<KEL_EncodeMH>(), 0, ""},
        {"mmr to EncodeMH", KEL_EncodeType::mmr(), op<KEL_EncodeMH>(), KEL_ERROR_NOT_SUPPORTED,
         "KEL_EncodeMH::engine()"},
        {"raw to DecodeMH passes", KEL_EncodeType::raw(), op<KEL_DecodeMH>(), 0, ""},
        {"qv_rle to DecodeMHToQVRLE passes", KEL_EncodeType::qv_rle(), op<KEL_DecodeMHToQVRLE>(), 0,
         ""},
        {"mmr to DecodeMH", KEL_EncodeType::mmr(), op<KEL_DecodeMH>(), KEL_ERROR_NOT_SUPPORTED,
         "KEL_DecodeMHEngine::initiate()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same eight zero bytes serve every case, because the outcome is judged by status and
        // message and not by the output.
        const std::vector<std::uint8_t> input(8, 0);
        const auto result = run(page, c.code, input, c.append);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
    }
    // Given straight to an engine, the flag makes the library decoder refuse: no engine and
    // no report of the image library.
    Job direct;
    KEL_Header header(direct);
    codec_test::describe(header, 10, 1, 1, 1, KEL_EncodeType::mmr());
    const std::vector<std::uint8_t> input(8, 0);
    KEL_Engine* source =
        KEL_ReadByteArray(direct).engine(header, input.data(), input.size(), nullptr);
    KEL_DecodeMMROption refused(direct);
    refused.unsupported_mode = true;
    // TestCreator hands the option straight to the engine, so the operation gets no chance to
    // clear the flag. No strips and 0 rows per strip stand for a page in one piece.
    EXPECT_EQ(ccitt_testing::TestCreator(direct).strip_decoder<KEL_DecodeMMREngine>(
                  source, refused, KEL_Vector<unsigned int>(direct), 0),
              nullptr);
    EXPECT_EQ(direct.status().ext_code(), 0u);

    // A new job, so its record starts empty and the null upstream must be the first thing
    // reported.
    Job null_job;
    EXPECT_EQ(KEL_DecodeMMR(null_job).engine(nullptr), nullptr);
    EXPECT_EQ(null_job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(null_job.status().message(), "KEL_DecodeMMR::engine()");
}

TEST(CCITTOperations, MhOfTenPixelsGivesTheRowAndTheRunLine) {
    // 0 1 1 0 0 0 1 1 1 1: white 1, black 2, white 3, black 4, after an EOL; then RTC.
    const auto coded = qvccitt_testing::CodeStream()
                           .eol()
                           .white(1)
                           .black(2)
                           .white(3)
                           .black(4)
                           .eol()
                           .eol()
                           .eol()
                           .eol()
                           .eol()
                           .eol()
                           .bytes();
    BitPage page = qvccitt_testing::blank_page(10, 1);
    // The bits 01100011 11 pack to 0x63 and 0xC0; the six bits after the tenth pixel are zero.
    EXPECT_EQ(run(page, KEL_EncodeType::mh(), coded, op<KEL_DecodeMH>()).bytes,
              (std::vector<std::uint8_t>{0x63, 0xC0}));
    const auto lines = run(page, KEL_EncodeType::mh(), coded, op<KEL_DecodeMHToQVRLE>());
    codec_test::Result expected;
    // The black pixels are 1 to 2 and 6 to 9, ends included, followed by the closing pair: six
    // values, 24 bytes.
    for (std::uint32_t v : {1u, 2u, 6u, 9u, 0xFFFFFFFFu, 0xFFFFFFFFu}) {
        for (int s = 0; s < 32; s += 8) {
            expected.bytes.push_back(static_cast<std::uint8_t>(v >> s));
        }
    }
    EXPECT_EQ(lines.bytes, expected.bytes);
}

// A page written by tiffcp into strips of rows rows: the strips' bytes one after another, and
// their byte counts.
struct StripPage {
    std::vector<std::uint8_t> bytes;
    // One byte count per strip, in page order. Together they add up to the size of bytes, which is
    // how a decoder finds where a strip starts.
    std::vector<unsigned int> counts;
};

// The page is first written uncompressed, then tiffcp recodes it into strips, so the data comes
// from another encoder than the one tested here. The tiffcp tool must be on the path.
StripPage tiffcp_strips(const BitPage& page, const char* codec, std::uint32_t rows) {
    const std::string plain = codec_test::scratch("plain.tif");
    const std::string coded = codec_test::scratch("strips.tif");
    {
        TiffFile tiff(TIFFOpen(plain.c_str(), "w"));
        set_tags(tiff.get(), page, COMPRESSION_NONE, page.height);
        TIFFWriteEncodedStrip(tiff.get(), 0, const_cast<std::uint8_t*>(page.rows.data()),
                              static_cast<tmsize_t>(page.rows.size()));
    }
    // For the first caller this reads: tiffcp -c g4 -r 7, then the two paths.
    const std::string command = std::string("tiffcp -c ") + codec + " -r " + std::to_string(rows) +
                                " " + plain + " " + coded;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    StripPage strips;
    TiffFile tiff(TIFFOpen(coded.c_str(), "r"));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff.get()); ++s) {
        std::vector<std::uint8_t> raw(TIFFRawStripSize(tiff.get(), s));
        TIFFReadRawStrip(tiff.get(), s, raw.data(), static_cast<tmsize_t>(raw.size()));
        strips.bytes.insert(strips.bytes.end(), raw.begin(), raw.end());
        strips.counts.push_back(static_cast<unsigned int>(raw.size()));
    }
    std::remove(plain.c_str());
    std::remove(coded.c_str());
    return strips;
}

// Runs one decoder engine over data in strips and counts its warnings. Empty counts with 0 rows
// mean that the data is one piece. The engine is built directly, with its default option.
template <class Engine>
codec_test::Result decode_strips(const BitPage& page, const KEL_EncodeType* code,
                                 const std::vector<std::uint8_t>& bytes,
                                 const std::vector<unsigned int>& counts, unsigned int rows) {
    // Left over counts from an earlier call would otherwise add up. Read the counter before the
    // next call.
    warnings_seen = 0;
    CountingJob job;
    KEL_Header header(job);
    codec_test::describe(header, page.width, page.height, 1, 1, code);
    KEL_Vector<unsigned int> strips(job);
    for (unsigned int count : counts) {
        strips.push_back(count);
    }
    const typename Engine::OptionType option(job);
    KEL_Engine* last = KEL_ReadByteArray(job).engine(header, bytes.data(), bytes.size(), nullptr);
    last = ccitt_testing::TestCreator(job).strip_decoder<Engine>(last, option, strips, rows);
    return codec_test::collect(job, last);
}

TEST(CCITTOperations, StripsRestartEachStripWithoutAWarning) {
    const BitPage page = qvccitt_testing::text_page(300, 40, 11);
    const std::vector<std::uint8_t> expected = clean_rows(page);
    const StripPage g4 = tiffcp_strips(page, "g4", 7);
    // 40 rows in strips of 7 make five full strips and one of 5 rows, so a short last strip is
    // covered as well.
    ASSERT_EQ(g4.counts.size(), 6u);
    const auto rows =
        decode_strips<KEL_DecodeMMREngine>(page, KEL_EncodeType::mmr(), g4.bytes, g4.counts, 7);
    // Each strip ends in its own EOFB and starts from a white reference line; neither may show as
    // a warning or in the rows.
    EXPECT_EQ(rows.status, 0u) << rows.message;
    EXPECT_EQ(warnings_seen, 0);
    EXPECT_EQ(rows.bytes, expected);
    const auto lines = decode_strips<KEL_DecodeMMRToQVRLEEngine>(page, KEL_EncodeType::mmr(),
                                                                 g4.bytes, g4.counts, 7);
    EXPECT_EQ(lines.status, 0u) << lines.message;
    EXPECT_EQ(lines.bytes, run_lines(page));

    // The same page in one piece through the operation: the first EOFB ends the data and
    // every row after it is reported.
    const auto joined =
        decode_strips<KEL_DecodeMMREngine>(page, KEL_EncodeType::mmr(), g4.bytes, {}, 0);
    EXPECT_EQ(joined.status, KEL_WARNING_INVALID_DATA);
    // Asks for one warning or more and leaves the exact number open.
    EXPECT_GE(warnings_seen, 1);
}

TEST(CCITTOperations, DamagedLinesWarnWithoutStripsAndShortLastStripsWarn) {
    const BitPage page = qvccitt_testing::text_page(300, 40, 5);
    // MH strips of 10 rows, with EOLs: damage a line in the middle of the second strip.
    const StripPage g3 = tiffcp_strips(page, "g3:1d", 10);
    // 40 rows by 10 give four equal strips.
    ASSERT_EQ(g3.counts.size(), 4u);
    std::vector<std::uint8_t> damaged = g3.bytes;
    // The second strip starts at counts[0], so half its own length further on is its middle. With
    // counts of 200 and 180 that would be byte 290.
    const std::size_t at = g3.counts[0] + g3.counts[1] / 2;
    damaged[at] = 0xFF;
    const auto in_strips =
        decode_strips<KEL_DecodeMHEngine>(page, KEL_EncodeType::mh(), damaged, g3.counts, 10);
    // With strips the damaged line goes unreported, yet the output has its full size. The content
    // of the damaged rows is not checked.
    EXPECT_EQ(warnings_seen, 0);
    EXPECT_EQ(in_strips.status, 0u) << in_strips.message;
    EXPECT_EQ(in_strips.bytes.size(), page.rows.size());

    // One piece: the damage is reported once per damaged line.
    const auto whole =
        decode_strips<KEL_DecodeMHEngine>(page, KEL_EncodeType::mh(), damaged, {}, 0);
    EXPECT_EQ(whole.status, KEL_WARNING_INVALID_DATA);
    EXPECT_EQ(warnings_seen, 1);
    // The name is that of the shared engine whose execute makes the report, not of
    // KEL_DecodeMHEngine.
    EXPECT_EQ(whole.message, "KEL_DecodeCCITTEngine::execute()");

    // The last strip cut short: a warning, and every row still comes.
    std::vector<std::uint8_t> cut = g3.bytes;
    std::vector<unsigned int> counts = g3.counts;
    // The data must be cut before the count is lowered, since both lines halve the old count. A
    // last strip of 201 bytes loses 100 in both places and keeps 101, so counts and data still
    // agree.
    cut.resize(cut.size() - counts.back() / 2);
    counts.back() -= counts.back() / 2;
    const auto short_strip =
        decode_strips<KEL_DecodeMHEngine>(page, KEL_EncodeType::mh(), cut, counts, 10);
    EXPECT_EQ(short_strip.status, KEL_WARNING_INVALID_DATA);
    EXPECT_EQ(short_strip.bytes.size(), page.rows.size());
    const std::vector<std::uint8_t> expected = clean_rows(page);
    // The first three strips are whole: 30 rows of 38 bytes, 1140 bytes. They must be exact, while
    // the rows of the cut strip are checked by number alone.
    const std::size_t first_rows = 30 * page.row_bytes();
    EXPECT_TRUE(
        std::equal(expected.begin(), expected.begin() + first_rows, short_strip.bytes.begin()));
}

}  // namespace
}  // namespace kel
