// Decode to raw: every code of the default list reaches its own decoder, the refusals, and the
// fixed-size list of codes.

#include "kel/src/core/decodetoraw/public/kel_decodetoraw.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include "kel/src/core/QVCCITT/public/QVRLEEncoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/core/ccitt/public/kel_decodemh.h"
#include "kel/src/core/ccitt/public/kel_decodemmr.h"
#include "kel/src/core/ccitt/public/kel_decodemr.h"
#include "kel/src/core/ccitt/public/kel_encodemh.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/flate/public/kel_decodeflate.h"
#include "kel/src/core/jpeg/public/kel_decodejpeg.h"
#include "kel/src/core/jpeg/testing/kel_jpegtestpages.h"
#include "kel/src/core/packbits/public/kel_decodepackbits.h"
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"
#include "kel/src/core/winrle/public/kel_decodewinrle.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using codec_test::Job;
using Bytes = std::vector<std::uint8_t>;
using Append = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;

// Wraps an operation as an Append: the operation is built on the job with its default option, used
// for one engine() call and then destroyed.
template <class Op>
Append op() {
    return [](KEL_Manager& job, KEL_Engine* upstream) { return Op(job).engine(upstream); };
}

Append to_raw(const KEL_DecodeToRaw::DecodableTypes& types) {
    // The list is captured by value because the returned function can be called after the caller's
    // list is gone.
    return [types](KEL_Manager& job, KEL_Engine* upstream) {
        return KEL_DecodeToRaw(job, types).engine(upstream);
    };
}

// One coded upstream: its header fields, bytes and the decoder that belongs to it.
struct Coded {
    const char* name;
    const KEL_EncodeType* code;
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    Bytes bytes;
    Append decoder;
};

// Describes the coded bytes in a header of a fresh job and sends them through append, so the same
// input can go once to its own decoder and once to KEL_DecodeToRaw, with no status left over from
// the earlier run.
codec_test::Result run(const Coded& coded, const Append& append) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, coded.width, coded.height, coded.bits, 1, coded.code);
    const bool indexed =
        coded.code == KEL_EncodeType::win_rle8() || coded.code == KEL_EncodeType::win_rle4();
    // Only the two BMP run-length codes carry palette indices; the other codes keep the header as
    // describe() left it.
    if (indexed) {
        // A full three-channel palette for the depth, as a BMP carries it.
        header.color_type(KEL_ColorType::s_rgb());
        KEL_Header::KEL_Palette palette(job);
        palette.bits = 8;
        palette.channels = 3;
        palette.entries = 1u << coded.bits;
        // Three bytes an entry: 3 << 8 is 768 bytes for the 256 entries at 8 bits, and 3 << 4 is
        // 48 bytes for the 16 entries at 4 bits.
        const Bytes values(std::size_t{3} << coded.bits, 0x40);
        EXPECT_TRUE(palette.value(values.data(), static_cast<unsigned>(values.size())));
        EXPECT_TRUE(header.palette(palette));
    }
    return codec_test::run(job, header, coded.bytes, append);
}

// Codes the page line by line with QVRLEEncoder and collects the 32-bit values it puts out as a
// byte stream.
Bytes run_lines(const qvccitt_testing::BitPage& page) {
    struct Out : QVRLEEncoder::DataOutStream {
        Bytes bytes;
        bool put(std::uint32_t value) override {
            // Splits the value lowest byte first, whatever the host order: 0x01020304 is stored as
            // 04 03 02 01.
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<std::uint8_t>(value >> shift));
            }
            return true;
        }
    } out;
    QVRLEEncoder encoder(&out, page.width);
    for (std::uint32_t y = 0; y < page.height; ++y) {
        encoder.encode(page.row(y));
    }
    return out.bytes;
}

// Makes the coded stream by running the page's raw rows through an encode operation, in the same
// kind of chain that later decodes it.
Bytes encoded(const qvccitt_testing::BitPage& page, const Append& encode) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, page.width, page.height, 1, 1, KEL_EncodeType::raw());
    return codec_test::run(job, header, page.rows, encode).bytes;
}

// libtiff's two-dimensional T.4 coding of the page, one strip.
Bytes libtiff_mr(const qvccitt_testing::BitPage& page) {
    const std::string path = codec_test::scratch("mr.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    // With as many rows per strip as the page has, strip 0 holds the whole page, and its raw bytes
    // are the complete stream.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.height);
    TIFFWriteEncodedStrip(tiff, 0, const_cast<std::uint8_t*>(page.rows.data()),
                          static_cast<tmsize_t>(page.rows.size()));
    TIFFClose(tiff);
    // The file is opened again to fetch the strip as it is stored: TIFFReadRawStrip does not
    // decode, so the result is the bare coded data without the TIFF structure around it.
    tiff = TIFFOpen(path.c_str(), "r");
    Bytes raw(TIFFRawStripSize(tiff, 0));
    TIFFReadRawStrip(tiff, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(tiff);
    std::remove(path.c_str());
    return raw;
}

// One upstream for each default code, in the order of default_types(), because the test below
// compares the two lists index by index. A new default decoder needs an entry at the same position
// here.
std::vector<Coded> coded_upstreams() {
    // A width of 97 is not a multiple of 8: a 1-bit row takes 13 bytes, or 104 bits, and ends in 7
    // padding bits.
    const auto page = qvccitt_testing::text_page(97, 12, 4);
    Bytes gray(24 * 16);
    for (std::size_t i = 0; i < gray.size(); ++i) {
        // The cast wraps modulo 256, so the ramp restarts: sample 36 is 252 and sample 37 is 259 -
        // 256 = 3.
        gray[i] = static_cast<std::uint8_t>(i * 7);
    }
    uLongf deflated_size = compressBound(gray.size());
    // The buffer starts at zlib's upper bound; compress() then writes the real length into
    // deflated_size, and the resize below cuts off the unused tail.
    Bytes deflated(deflated_size);
    compress(deflated.data(), &deflated_size, gray.data(), gray.size());
    deflated.resize(deflated_size);
    jpeg_test::PageSpec spec;
    spec.width = 24;
    spec.height = 16;
    spec.channels = 1;
    spec.h_samp = spec.v_samp = 1;
    return {
        {"qv_rle", KEL_EncodeType::qv_rle(), 97, 12, 1, run_lines(page), op<KEL_DecodeQVRLE>()},
        {"win_rle8",
         KEL_EncodeType::win_rle8(),
         4,
         2,
         8,
         {4, 1, 0, 0, 2, 0, 2, 1, 0, 1},
         op<KEL_DecodeWinRLE8>()},
        {"win_rle4",
         KEL_EncodeType::win_rle4(),
         4,
         2,
         4,
         {4, 0x10, 0, 0, 4, 0x01, 0, 1},
         op<KEL_DecodeWinRLE4>()},
        {"jpeg", KEL_EncodeType::jpeg(), 24, 16, 8, jpeg_test::libjpeg_page(gray, spec),
         op<KEL_DecodeJPEG>()},
        {"mh", KEL_EncodeType::mh(), 97, 12, 1, encoded(page, op<KEL_EncodeMH>()),
         op<KEL_DecodeMH>()},
        {"mr", KEL_EncodeType::mr(), 97, 12, 1, libtiff_mr(page), op<KEL_DecodeMR>()},
        {"mmr", KEL_EncodeType::mmr(), 97, 12, 1, encoded(page, op<KEL_EncodeMMR>()),
         op<KEL_DecodeMMR>()},
        {"flate", KEL_EncodeType::flate(), 24, 16, 8, deflated, op<KEL_DecodeFlate>()},
        {"pack_bits",
         KEL_EncodeType::pack_bits(),
         4,
         2,
         8,
         {3, 1, 2, 3, 4, 0xFD, 8},
         op<KEL_DecodePackBits>()},
    };
}

// Decodes every upstream twice, by its own decoder and through the default list, and expects the
// same bytes.
TEST(DecodeToRaw, EveryDefaultCodeReachesItsOwnDecoder) {
    const auto defaults = KEL_DecodeToRaw::default_types();
    const auto upstreams = coded_upstreams();
    // Equal sizes make the loop cover the whole default list; a default code without an upstream
    // here stops the test.
    ASSERT_EQ(defaults.size(), upstreams.size());
    for (std::size_t i = 0; i < upstreams.size(); ++i) {
        const Coded& coded = upstreams[i];
        SCOPED_TRACE(coded.name);
        EXPECT_EQ(defaults.get(i), coded.code);
        const auto direct = run(coded, coded.decoder);
        ASSERT_EQ(direct.status, 0u) << direct.message;
        // Without this check two empty outputs would compare equal and the test would pass without
        // decoding anything.
        ASSERT_FALSE(direct.bytes.empty());
        const auto through = run(coded, to_raw(defaults));
        EXPECT_EQ(through.status, 0u) << through.message;
        EXPECT_EQ(through.bytes, direct.bytes);
    }
}

TEST(DecodeToRaw, CodesOutsideTheListAreRefusedAndRawPassesEvenAnEmptyList) {
    const auto defaults = KEL_DecodeToRaw::default_types();
    const KEL_DecodeToRaw::DecodableTypes empty;
    KEL_DecodeToRaw::DecodableTypes only_mh;
    only_mh.push_back(KEL_EncodeType::mh());
    // Exactly the 4 x 4 samples of 8 bits described below, so the raw case can compare its whole
    // output with its input.
    const Bytes bytes(16, 0);
    struct Case {
        const char* name;
        const KEL_EncodeType* code;
        KEL_DecodeToRaw::DecodableTypes types;
        unsigned int status;
    } cases[] = {
        {"lzw", KEL_EncodeType::lzw(), defaults, KEL_ERROR_NOT_SUPPORTED},
        {"empty list", KEL_EncodeType::flate(), empty, KEL_ERROR_NOT_SUPPORTED},
        {"not listed", KEL_EncodeType::mmr(), only_mh, KEL_ERROR_NOT_SUPPORTED},
        {"raw, empty list", KEL_EncodeType::raw(), empty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The decoder stays null because these cases only go through to_raw().
        const Coded coded{c.name, c.code, 4, 4, 8, bytes, nullptr};
        const auto result = run(coded, to_raw(c.types));
        EXPECT_EQ(result.status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(result.message, "KEL_DecodeToRaw::engine()");
        } else {
            EXPECT_EQ(result.bytes, bytes);
        }
    }
    // A null upstream is handed to engine() directly, and the status is read from the job that the
    // operation was built on.
    Job job;
    EXPECT_EQ(KEL_DecodeToRaw(job, defaults).engine(nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
}

TEST(DecodeToRaw, TheListHoldsAHundredCodes) {
    KEL_DecodeToRaw::DecodableTypes full;
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(full.push_back(KEL_EncodeType::mh()));
    }
    EXPECT_FALSE(full.push_back(KEL_EncodeType::mmr()));
    EXPECT_EQ(full.size(), 100u);
    EXPECT_EQ(full.get(99), KEL_EncodeType::mh());

    KEL_DecodeToRaw::DecodableTypes most;
    for (int i = 0; i < 98; ++i) {
        most.push_back(KEL_EncodeType::mh());
    }
    // Only two of the five codes fit after the 98 already held. The append then reports false but
    // keeps those two, so indices 98 and 99 hold flate.
    KEL_DecodeToRaw::DecodableTypes five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(KEL_EncodeType::flate());
    }
    EXPECT_FALSE(most.push_back(five));
    EXPECT_EQ(most.size(), 100u);
    EXPECT_EQ(most.get(99), KEL_EncodeType::flate());
    EXPECT_EQ(most.get(most.size()), KEL_EncodeType::unknown());
    most.clear();
    EXPECT_EQ(most.size(), 0u);
    // clear() only resets the count, and get() checks the index against the count, so the old
    // pointer in slot 0 is not returned.
    EXPECT_EQ(most.get(0), KEL_EncodeType::unknown());
    // Appending an empty list succeeds because there is no code that could fail to fit.
    EXPECT_TRUE(most.push_back(KEL_DecodeToRaw::DecodableTypes()));
}

}  // namespace
}  // namespace kel
