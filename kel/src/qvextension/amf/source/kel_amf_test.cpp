/*
 * Tests the layered-page stream in both directions: pages are written and compared byte for byte,
 * read back, and rewritten. example() supplies one JPEG and one mask to many tests, while Stream
 * assembles bytes without the writer, so the reader can be given layouts the writer would not
 * produce. pull() drains an engine and contents() copies a storage, which gives the tests plain
 * byte vectors to compare. An output storage is destroyed after job.clear(), because the job's
 * engines may still point to it.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/testing/MemoryCeiling.h"
#include "kel/src/core/ccitt/public/kel_decodemmr.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/qvextension/amf/public/kel_amfelements.h"
#include "kel/src/qvextension/amf/public/kel_amftomltimage.h"
#include "kel/src/qvextension/amf/public/kel_mltimagetoamf.h"
#include "kel/src/qvextension/amf/public/kel_writeamf.h"
#include "kel/src/qvextension/amf/testing/kel_amfexample.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel {
namespace {

using image_test::Job;
using Bytes = std::vector<unsigned char>;

// ---- fixtures -------------------------------------------------------------------------------

// A small gray JPEG made by cjpeg, and a mask whose padding bits are set.
struct Example {
    // Empty when cjpeg could not be run or failed, so tests that need the JPEG assert that it is
    // not empty before using it.
    Bytes jpeg;
    amf_example::Mask mask;
};

// The lambda runs once, on the first call in the process; later calls share the same constant
// fixture.
const Example& example() {
    static const Example fixture = [] {
        Example e;
        // Named per process: ctest runs the tests of this binary side by side.
        const std::string stem = ::testing::TempDir() + "/amf_bg_" + std::to_string(getpid());
        const std::string pgm = stem + ".pgm", jpg = stem + ".jpg";
        // A binary PGM is this short text header followed by 24 * 16 raw bytes. The mask keeps the
        // gradient within a byte: at x = 23, y = 15 the sum is 207 + 75 = 282, stored as 26.
        std::string text = "P5\n24 16\n255\n";
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                text.push_back(static_cast<char>((x * 9 + y * 5) & 0xFF));
            }
        }
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before cjpeg opens it.
        std::ofstream(pgm, std::ios::binary) << text;
        const std::string command = "cjpeg -grayscale -outfile " + jpg + " " + pgm;
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(jpg, std::ios::binary);
            e.jpeg.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::remove(pgm.c_str());
        std::remove(jpg.c_str());
        e.mask.width = 11;
        e.mask.height = 5;
        // Eleven pixels take two bytes a row: eight bits in the first, three at the top of the
        // second. The 0x1F sets the five padding bits, and y << 5 puts the row number into the
        // three real ones. Row 4 is 0xE1, 0x9F.
        for (int y = 0; y < 5; ++y) {
            e.mask.rows.push_back(static_cast<unsigned char>(0xA5 ^ (y * 0x11)));
            e.mask.rows.push_back(static_cast<unsigned char>(0x1F | (y << 5)));
        }
        return e;
    }();
    return fixture;
}

Bytes contents(KEL_OutputStorage* storage) {
    KEL_InputStorage* in = storage->create_input();
    Bytes bytes(static_cast<std::size_t>(in->size()));
    // An empty vector's data() may be null, so nothing is read for an empty storage.
    if (!bytes.empty()) {
        in->read(bytes.data(), static_cast<long>(bytes.size()));
    }
    // Only the input view made above is destroyed; the storage stays the caller's.
    in->destroy();
    return bytes;
}

// The stream of the example page, written in a job of its own.
Bytes example_stream() {
    Job job;
    KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
    KEL_MLTImage* page = amf_example::make_page(job, example().jpeg, example().mask);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(amf_example::write_page(job, page, out)) << job.status().message();
    Bytes bytes = contents(out);
    job.clear();
    out->destroy();
    return bytes;
}

// Drains the engine through a reader of its own and joins the blocks. A failure part way also ends
// the loop, so it shows up as too few bytes in the caller's comparison.
Bytes pull(KEL_Engine* engine) {
    Bytes out;
    KEL_SrcBuffer* reader = engine->src_buffer();
    unsigned char block[4096];
    reader->block_bytes(sizeof block);
    unsigned long n = 0;
    while (reader->get(block, &n)) {
        // Only the n bytes delivered are kept, since the last block may be short. Each block taken
        // with get() is released before the next is asked for.
        out.insert(out.end(), block, block + n);
        reader->release();
    }
    reader->destroy();
    return out;
}

// Streams written word by word.
struct Stream {
    // Grows as the chained calls append to it; each call returns the same object, so a whole
    // stream can be written as one expression.
    Bytes bytes;
    Stream& word(std::uint32_t w) {
        // Lowest byte first whatever the host's byte order: 0x464D4123 becomes 23 41 4D 46.
        for (int k = 0; k < 4; ++k) {
            bytes.push_back(static_cast<unsigned char>(w >> (8 * k)));
        }
        return *this;
    }
    Stream& real(float f) {
        std::uint32_t w;
        // Copies the bit pattern instead of converting the value, so 2.0f is stored as 0x40000000
        // and not as the integer 2.
        std::memcpy(&w, &f, 4);
        return word(w);
    }
    // Eight words, 32 bytes: magic, version, both resolutions, width, height, rotation and a
    // closing zero. The rotation is signed here so that tests can pass values such as -90.
    Stream& header(std::int32_t rotation = 0, std::uint32_t width = 8, std::uint32_t height = 8) {
        return word(0x464D4123)
            .word(0x00010000)
            .word(300)
            .word(300)
            .word(width)
            .word(height)
            .word(static_cast<std::uint32_t>(rotation))
            .word(0);
    }
    // The count is given by hand and not taken from the objects appended, so that a test can state
    // a wrong one. The right value is the number of objects plus one.
    Stream& trailer(std::uint32_t count) { return word(0x23414D46).word(count).word(0).word(0); }
    // The defaults make a valid object without data: a plain colour, 8-bit gray, on a 2 x 2 area.
    // Tests change just the fields that matter to them.
    struct Record {
        std::uint32_t type = 3;
        std::int32_t x = 0, y = 0;
        std::uint32_t width = 2, height = 2;
        float a = 0, b = 0, c = 0, d = 0;
        // Integers, unlike a to d, because the stream holds the two translations as whole numbers.
        std::int32_t e = 0, f = 0;
        std::uint32_t bits = 8, color_space = 0x10001;
        std::uint32_t data_width = 0, data_height = 0, compression = 0, row_bytes = 0;
        std::uint32_t length = 0;
        Bytes data;
    };
    // Writes 23 words, 92 bytes, then the data. The length word comes from the record and not from
    // data.size(), which lets a record claim more bytes than follow it.
    Stream& object(const Record& r) {
        word(r.type).word(static_cast<std::uint32_t>(r.x)).word(static_cast<std::uint32_t>(r.y));
        word(r.width).word(r.height).real(r.a).real(r.b).real(r.c).real(r.d);
        // The zero after f is a word of the record that has no field here; without it the words
        // from bits onwards would be one place too early.
        word(static_cast<std::uint32_t>(r.e)).word(static_cast<std::uint32_t>(r.f)).word(0);
        word(r.bits).word(r.color_space).word(0).word(0).word(0).word(0);
        word(r.data_width).word(r.data_height).word(r.compression).word(r.row_bytes).word(r.length);
        bytes.insert(bytes.end(), r.data.begin(), r.data.end());
        // Padding can go by the size of the whole stream because everything before the data is a
        // multiple of 4 bytes. Data of 3 bytes gets one zero.
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
        return *this;
    }
};

// Two gray pixels, uncompressed. The placed width and height are zero, as a thumbnail has no place
// on the page; a test that turns this into an image layer has to set them.
Stream::Record thumbnail() {
    Stream::Record r;
    r.type = 200;
    r.width = r.height = 0;
    r.data_width = 2;
    r.data_height = 1;
    r.compression = 1;
    r.row_bytes = 2;
    r.length = 2;
    r.data = {10, 20};
    return r;
}

// Four one-byte gray entries in one row. The length is a parameter so that it can differ from the
// four bytes really present, as in palette(4000).
Stream::Record palette(std::uint32_t length) {
    Stream::Record r;
    r.type = 101;
    r.width = r.height = 0;
    r.data_width = 4;
    r.compression = 1;
    r.row_bytes = 4;
    r.length = length;
    r.data = {1, 2, 3, 4};
    return r;
}

// ---- golden bytes and round trip ------------------------------------------------------------

TEST(AMFWrite, PageWithoutLayersIsTheGoldenHeaderAndTrailer) {
    Job job;
    KEL_Vector<unsigned int> white(job, 1, 255);
    KEL_ColorValue color(job, 8, KEL_ColorType::gray(), white);
    KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
    ASSERT_TRUE(amf_example::write_page(job, KEL_MLTImage::create(job, 100, 50, color), out));
    const Bytes golden = Stream().header().bytes;
    // The numbers are little-endian: 2C 01 is 300, 64 is the width of 100 and 32 the height of 50.
    // The resize below supplies the rotation and the last word as zeros.
    Bytes expected = {0x23, 0x41, 0x4D, 0x46, 0x00, 0x00, 0x01, 0x00, 0x2C, 0x01, 0x00, 0x00,
                      0x2C, 0x01, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00};
    expected.resize(32, 0);
    // The count is 1 because the header alone is counted when there are no objects.
    const Bytes tail = {0x46, 0x4D, 0x41, 0x23, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(contents(out), expected);

    KEL_InputStorage* in = out->create_input();
    KEL_MLTImage* page = KEL_AMFToMLTImage(job).mlt_image(in);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->root(), nullptr);
    // The stream has no field for the background, so the 8-bit gray 255 written is not what comes
    // back. With no layer to raise the depth, the reader's own 1-bit background stays.
    EXPECT_EQ(page->color().bits(), 1);
    EXPECT_EQ(page->color().color_type(), KEL_ColorType::gray_reverse());
    EXPECT_EQ(page->color().components()[0], 0u);
    page->destroy();
    in->destroy();
    job.clear();
    out->destroy();
}

TEST(AMFRoundTrip, ExampleReadsBackAndRewritesByteForByte) {
    ASSERT_FALSE(example().jpeg.empty()) << "cjpeg is needed";
    const Bytes first = example_stream();
    Job job;
    KEL_InputStorage* in = KEL_ByteArrayInputStorage::create(job, first.data(), first.size());
    KEL_MLTImage* page = KEL_AMFToMLTImage(job).mlt_image(in);
    ASSERT_NE(page, nullptr) << job.status().message();

    // Background: 8-bit "gray_reverse" 0 brought to the deepest layer's "s_rgb".
    EXPECT_EQ(page->color().color_type(), KEL_ColorType::s_rgb());
    EXPECT_EQ(page->color().bits(), 8);
    EXPECT_EQ(page->color().components()[0], 255u);
    EXPECT_EQ(page->color().components()[2], 255u);
    double dpi = 0;
    // The attribute holds raw bytes, here those of a double, so they are copied out instead of
    // cast, which makes no demand on alignment. The lambda is there because a key string needs the
    // job and a separate assign().
    std::memcpy(&dpi,
                page->attribute([&] {
                        KEL_BasicString<char> k(job);
                        k.assign("X_RESOLUTION");
                        return k;
                    }())
                    .data(),
                8);
    EXPECT_EQ(dpi, 300.0);

    KEL_MLTNode* root = page->root();
    ASSERT_NE(root, nullptr);
    // The first object of the stream becomes the root and the second its only child, which is the
    // order the writer visits them in.
    ASSERT_NE(root->first_child(), nullptr);
    EXPECT_EQ(root->first_child()->next_sibling(), nullptr);
    auto* image = dynamic_cast<KEL_MLTUnmaskedImage*>(root->data());
    auto* paint = dynamic_cast<KEL_MLTMaskedColor*>(root->first_child()->data());
    ASSERT_NE(image, nullptr);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->region().x_start, amf_example::kMaskX);
    EXPECT_EQ(paint->region().y_start, amf_example::kMaskY);
    EXPECT_EQ(paint->color().components()[0], amf_example::kRed);

    KEL_MLTImage* again = page->clone();  // the layers now read through branches
    ASSERT_NE(again, nullptr);
    KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
    // The clone is given to the writer; the original page must still deliver all its data to the
    // pulls further down.
    ASSERT_TRUE(amf_example::write_page(job, again, out)) << job.status().message();
    EXPECT_EQ(contents(out), first);

    EXPECT_EQ(pull(image->image()), example().jpeg);
    // The mask travels MMR-coded, so it is decoded before its rows can be compared with the
    // fixture's.
    KEL_DecodeMMROption option(job);
    KEL_Engine* rows = KEL_DecodeMMR(job, option).engine(paint->mask());
    ASSERT_NE(rows, nullptr);
    const Bytes decoded = pull(rows);
    const auto& mask = example().mask;
    ASSERT_EQ(decoded.size(), mask.rows.size());
    // Steps by a row of two bytes. Only the top three bits of the second byte are pixels, and the
    // padding bits set in the fixture need not survive the coding.
    for (std::size_t i = 0; i < decoded.size(); i += 2) {
        EXPECT_EQ(decoded[i], mask.rows[i]) << i;
        EXPECT_EQ(decoded[i + 1] & 0xE0, mask.rows[i + 1] & 0xE0) << i;  // 11 bits of width
    }
    page->destroy();
    job.clear();
    out->destroy();
    // The layers read from this input when pulled, so it must outlive the page and the pulls
    // above.
    in->destroy();
}

TEST(AMFRoundTrip, LayerStreamEngineCarriesTheStreamLabelledQvMrcs) {
    ASSERT_FALSE(example().jpeg.empty());
    const Bytes expected = example_stream();
    Job job;
    KEL_MLTImage* page = amf_example::make_page(job, example().jpeg, example().mask);
    // The page is taken over even when no engine is returned, so the test has nothing to destroy
    // on either path.
    KEL_Engine* stream = KEL_MLTImageToAMF(job).engine(page, KEL_WriteAMFOption());
    ASSERT_NE(stream, nullptr) << job.status().message();
    EXPECT_EQ(stream->header()->encode_type(), KEL_EncodeType::qv_mrcs());
    EXPECT_EQ(stream->header()->width, 24u);
    EXPECT_EQ(pull(stream), expected);
}

// ---- writer refusals ------------------------------------------------------------------------

TEST(AMFWrite, RefusesRotationMaskedImagesAndSkipsHiddenLayers) {
    Job job;
    // The option reduces the angle to 0 to 359 before checking it: 90 stays 90 and is refused,
    // while -720 becomes 0 and counts as upright.
    EXPECT_FALSE(KEL_WriteAMFOption(300, 300, 90).is_valid());
    EXPECT_TRUE(KEL_WriteAMFOption(300, 300, -720).is_valid());
    KEL_Vector<unsigned int> white(job, 1, 255);
    KEL_ColorValue color(job, 8, KEL_ColorType::gray(), white);
    KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
    KEL_MLTImage* page = KEL_MLTImage::create(job, 8, 8, color);
    // The refusal leaves the page with the caller, which is why the same page can be filled and
    // used further down.
    EXPECT_EQ(KEL_WriteAMF(job).engine(page, out, KEL_WriteAMFOption(300, 300, 90)), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    // Drops the expected error so that it cannot be mistaken for the result of a later step.
    job.clear_status();

    // Eight rows of eight 1-bit pixels need one byte each.
    const Bytes pixels(8, 0);
    KEL_Header h(job);
    h.width = 8;
    h.height = 8;
    h.bits = 1;
    h.channels = 1;
    h.data_type(KEL_DataType::u_integer_id);
    h.color_type(KEL_ColorType::gray_reverse());
    KEL_Engine* a = KEL_ReadByteArray(job).engine(h, pixels.data(), pixels.size(), nullptr);
    KEL_Engine* b = KEL_ReadByteArray(job).engine(h, pixels.data(), pixels.size(), nullptr);
    KEL_MLTData::Region r;
    // Region ends are inclusive: 0 to 7 covers all 8 pixels.
    r.x_end = r.y_end = 7;
    KEL_MLTNode* root = KEL_MLTNode::create(job, KEL_MLTUnmaskedColor::create(job, r, color));
    KEL_MLTNode* hidden = KEL_MLTNode::create(job, KEL_MLTUnmaskedColor::create(job, r, color));
    KEL_MLTNode* masked = KEL_MLTNode::create(job, KEL_MLTMaskedImage::create(job, r, a, b));
    hidden->data()->visible(false);
    ASSERT_TRUE(page->root(root) && hidden->append(root));
    // Cloned before the masked image is added, so this copy has just the visible root and the
    // hidden layer, while page goes on to get the layer that cannot be written.
    KEL_MLTImage* shown = page->clone();
    ASSERT_TRUE(masked->append(root));

    ASSERT_TRUE(amf_example::write_page(job, shown, out));
    const Bytes one = contents(out);
    // Header, one record and trailer, 140 bytes. A plain colour has no data after its record, and
    // the hidden layer leaves no trace.
    ASSERT_EQ(one.size(), 32u + 92 + 16);
    // The trailer's 16 bytes start with the magic, so the count begins 12 bytes before the end.
    EXPECT_EQ(one[one.size() - 12], 2);  // header and the one visible layer

    // The stream has no object type for an image with a mask, so the visitor for that layer fails
    // the write.
    EXPECT_FALSE(amf_example::write_page(job, page, out));
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(job.status().message(), "KEL_WriteAMFEngine::visit_masked_image()");
    job.clear();
    out->destroy();
}

// A storage that takes the header and objects but not the trailer: the write fails instead
// of leaving a stream without an end reported as written.
TEST(AMFWrite, ShortTrailerWriteFailsTheWrite) {
    ASSERT_FALSE(example().jpeg.empty());
    const std::size_t full = example_stream().size();
    // The first size ends exactly where the trailer would start, the second lacks only the last
    // byte, and 40 ends 8 bytes into the first object's record.
    for (std::size_t room : {full - 16, full - 1, std::size_t{40}}) {
        Job job;
        Bytes area(room);
        KEL_OutputStorage* out = KEL_ByteArrayOutputStorage::create(job, area.data(), area.size());
        KEL_MLTImage* page = amf_example::make_page(job, example().jpeg, example().mask);
        EXPECT_FALSE(amf_example::write_page(job, page, out)) << room;
        EXPECT_EQ(job.status().code(), KEL_ERROR_IO_ERROR) << room << job.status().message();
        job.clear();
        out->destroy();
    }
    Job job;
    KEL_MLTImage* page = amf_example::make_page(job, example().jpeg, example().mask);
    // A zero resolution makes the option invalid. The page is taken over all the same, so it is
    // not destroyed here.
    EXPECT_EQ(KEL_MLTImageToAMF(job).engine(page, KEL_WriteAMFOption(0, 300, 0)), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
}

// One coded image on a white page of its own: written as the only layer, or refused when its
// coding is one the stream does not carry.
TEST(AMFWrite, SingleImageBecomesTheOnlyLayer) {
    const auto& mask = example().mask;
    KEL_MLTData::Region region;
    // Inclusive ends again: a mask 11 wide and 5 high runs to x = 10 and y = 4.
    region.x_end = static_cast<long>(mask.width) - 1;
    region.y_end = static_cast<long>(mask.height) - 1;
    {
        Job job;
        KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
        KEL_Engine* rows = amf_example::mask_rows(job, mask);
        KEL_Engine* writer = KEL_WriteAMF(job).engine(rows, out, 64, 32, region, {});
        // Building the writer succeeds even for uncoded rows; their coding is refused only when
        // the layer is written in execute().
        ASSERT_NE(writer, nullptr);
        writer->execute();
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);  // raw rows
        job.clear();
        out->destroy();
    }
    Job job;
    KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
    KEL_Engine* coded = KEL_EncodeMMR(job).engine(amf_example::mask_rows(job, mask));
    // A page width of zero is refused before the image is taken over, so coded is still usable for
    // the second attempt.
    EXPECT_EQ(KEL_WriteAMF(job).engine(coded, out, 0, 32, region, {}), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    job.clear_status();
    KEL_Engine* writer = KEL_WriteAMF(job).engine(coded, out, 64, 32, region, {});
    ASSERT_NE(writer, nullptr);
    // One call is enough, as the writer puts out the whole stream in its first step.
    writer->execute();
    ASSERT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
    const Bytes bytes = contents(out);
    KEL_InputStorage* in = out->create_input();
    KEL_MLTImage* page = KEL_AMFToMLTImage(job).mlt_image(in);
    ASSERT_NE(page, nullptr) << job.status().message();
    EXPECT_EQ(page->width(), 64u);
    // The record starts at 32, right after the header. The colour space is word 13 of the record,
    // at byte 52, and the compression word 20, at byte 80; the checks look at the low byte of
    // each.
    EXPECT_EQ(bytes[32], 1);         // an image object
    EXPECT_EQ(bytes[32 + 52], 2);    // 0x10002 "gray_reverse"
    EXPECT_EQ(bytes[32 + 80], 110);  // MMR
    // The page takes its background depth from its only layer, the 1-bit mask.
    EXPECT_EQ(page->color().color_type(), KEL_ColorType::gray_reverse());
    EXPECT_EQ(page->color().bits(), 1);
    EXPECT_EQ(page->root()->first_child(), nullptr);
    page->destroy();
    in->destroy();
    job.clear();
    out->destroy();
}

// Odd data lengths: the length field holds the bytes, zeros pad to the next word.
TEST(AMFObject, OddDataLengthsArePaddedAndRestored) {
    // These widths cover every padding case: 5, 6, 7 and 8 bytes need 3, 2, 1 and 0 zeros.
    for (std::uint64_t width : {5u, 6u, 7u, 8u}) {
        Job job;
        const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
        KEL_Header h(job);
        h.width = width;
        h.height = 1;
        h.bits = 8;
        h.channels = 1;
        h.data_type(KEL_DataType::u_integer_id);
        h.color_type(KEL_ColorType::gray());
        KEL_AMFObject object(job);
        object.type = 1;
        object.width = static_cast<std::uint32_t>(width);
        object.height = 1;
        object.e = 2.5f;  // stored rounded away from zero: ignored by integer placement
        object.bits = 8;
        object.color_space = KEL_AMFDef::gray;
        object.data_width = static_cast<std::uint32_t>(width);
        object.data_height = 1;
        object.compression = 1;
        object.row_bytes = static_cast<std::uint32_t>(width);
        // Only the first width bytes are handed over, so the rest of pixels must not turn up in
        // the output.
        object.data_source = KEL_ReadByteArray(job).engine(h, pixels.data(), width, nullptr);
        // The object is placed by x, y, width and height, and then a nonzero matrix entry makes it
        // invalid. It is reset before the dump.
        EXPECT_FALSE(object.is_valid());  // e is not zero
        object.e = 0;
        KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
        ASSERT_TRUE(object.dump(out)) << job.status().message();
        const Bytes bytes = contents(out);
        // Rounds the length up to whole words: for 5 bytes, 8 / 4 * 4 = 8, so the object takes 100
        // bytes.
        ASSERT_EQ(bytes.size(), 92 + (width + 3) / 4 * 4) << width;
        // The length is the last of the 23 words, at byte 22 * 4 = 88, and does not include the
        // padding.
        EXPECT_EQ(bytes[88], width);
        for (std::size_t i = 92 + width; i < bytes.size(); ++i) {
            EXPECT_EQ(bytes[i], 0) << width;
        }
        KEL_InputStorage* in = out->create_input();
        KEL_AMFObject back(job);
        ASSERT_TRUE(back.restore(in)) << job.status().message();
        // restore() has to skip the data and its padding, because the next object starts there.
        // The data itself is read later, by the pull below.
        EXPECT_EQ(in->position(), static_cast<long long>(bytes.size()));
        EXPECT_EQ(pull(back.data_source), Bytes(pixels.begin(), pixels.begin() + width));
        in->destroy();
        job.clear();
        out->destroy();
    }
}

TEST(AMFObject, MatrixTranslationsRoundHalfAwayFromZero) {
    Job job;
    KEL_AMFObject object(job);
    object.type = 3;
    // With width and height left at zero, the matrix places the object: a and d give its extent, e
    // and f its translation.
    object.a = 2;
    object.d = -2;
    object.bits = 8;
    object.color_space = KEL_AMFDef::gray;
    KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
    for (float e : {2.5f, -2.5f}) {
        object.e = e;
        // Both records go to the same storage, one after the other. Neither has data, so the
        // second starts at byte 92.
        ASSERT_TRUE(object.dump(out));
    }
    const Bytes bytes = contents(out);
    // The translation e is word 9, at byte 36. 2.5 becomes 3, and -2.5 becomes -3, which is FD FF
    // FF FF in two's complement.
    EXPECT_EQ(bytes[36], 3);
    EXPECT_EQ(bytes[92 + 36], 0xFD);  // -3
    EXPECT_EQ(bytes[92 + 39], 0xFF);
    job.clear();
    out->destroy();
}

// ---- malformed streams ----------------------------------------------------------------------

struct Malformed {
    // Names the case in a failure report. The status is checked by code and by exact message,
    // since the message shows which stage refused the stream.
    const char* what;
    Bytes stream;
    unsigned int code;
    const char* message;
};

TEST(AMFRead, MalformedStreamsAreRefusedWithTheirStatus) {
    Stream::Record color;
    Stream::Record with_data = color;
    with_data.length = 4;
    with_data.data = {1, 2, 3, 4};
    Stream::Record reserved = thumbnail();
    reserved.type = 1;
    reserved.width = reserved.height = 2;
    // The code is valid in a stream, so the object is restored and the refusal comes later, when
    // its layer is built. That is why the expected message names the page reader and not the
    // object.
    reserved.compression = 1010;
    reserved.row_bytes = 0;
    Stream::Record matrix = color;
    matrix.width = matrix.height = 0;
    matrix.a = 2;
    matrix.d = -2;
    // The horizontal start is the fault here. The vertical one is fine: 5 - 2 = 3, with a height
    // of 2.
    matrix.e = -3;
    matrix.f = 5;
    Stream::Record four_gray_rows_of_12 = palette(4);
    // Four entries of one gray byte make a row of 4 bytes, so 12 does not match.
    four_gray_rows_of_12.row_bytes = 12;
    Stream::Record dictionary;
    dictionary.type = 201;
    dictionary.width = dictionary.height = 0;
    dictionary.bits = 0;
    // A dictionary is not an image and must have colour space 0; the next test has the accepted
    // form.
    dictionary.color_space = 0x10001;
    const char* region = "KEL_AMFToMLTImage::mlt_image() -> set_region()";
    // Apart from the first case, a stream that has a trailer gives the right count, so the
    // intended fault is the one that gets reported. The magic in the last case is one more than
    // the real one.
    const Malformed cases[] = {
        {"count mismatch", Stream().header().object(color).trailer(1).bytes, KEL_ERROR_INVALID_DATA,
         "KEL_AMFToMLTImage::mlt_image() - number of objects is mismatch"},
        {"two thumbnails",
         Stream().header().object(thumbnail()).object(thumbnail()).trailer(3).bytes,
         KEL_ERROR_INVALID_DATA, "KEL_AMFToMLTImage::mlt_image() - multiple thumbnail"},
        {"palette last", Stream().header().object(color).object(palette(4)).trailer(3).bytes,
         KEL_ERROR_INVALID_DATA, "KEL_AMFToMLTImage::mlt_image() - unused palette data"},
        {"palette before a colour",
         Stream().header().object(palette(4)).object(color).trailer(3).bytes,
         KEL_ERROR_INVALID_DATA, "KEL_AMFToMLTImage::mlt_image() - invalid palette target"},
        {"compression 1010", Stream().header().object(reserved).trailer(2).bytes,
         KEL_ERROR_NOT_SUPPORTED, "KEL_AMFToMLTImage::mlt_image()"},
        {"type 3 with data", Stream().header().object(with_data).trailer(2).bytes,
         KEL_ERROR_INVALID_DATA, "KEL_AMFObject::restore()"},
        {"palette rows of 12", Stream().header().object(four_gray_rows_of_12).trailer(2).bytes,
         KEL_ERROR_INVALID_DATA, "KEL_AMFObject::restore()"},
        {"dictionary with colour space", Stream().header().object(dictionary).trailer(2).bytes,
         KEL_ERROR_INVALID_DATA, "KEL_AMFObject::restore()"},
        {"palette beyond the storage", Stream().header().object(palette(4000)).bytes,
         KEL_ERROR_INVALID_DATA, "KEL_AMFObject::restore()"},
        {"rotation 45", Stream().header(45).trailer(1).bytes, KEL_ERROR_INVALID_DATA,
         "KEL_AMFHeader::restore()"},
        {"negative translation", Stream().header().object(matrix).trailer(2).bytes,
         KEL_ERROR_INVALID_DATA, region},
        {"no magic", Stream().word(0x464D4124).bytes, KEL_ERROR_INVALID_FORMAT,
         "KEL_AMFHeader::restore()"},
    };
    for (const Malformed& m : cases) {
        // A new job for each case keeps the status of one from showing up in the next.
        Job job;
        KEL_InputStorage* in =
            KEL_ByteArrayInputStorage::create(job, m.stream.data(), m.stream.size());
        EXPECT_EQ(KEL_AMFToMLTImage(job).mlt_image(in), nullptr) << m.what;
        EXPECT_EQ(job.status().ext_code(), m.code) << m.what;
        EXPECT_STREQ(job.status().message(), m.message) << m.what;
        job.clear();
        in->destroy();
    }
}

TEST(AMFRead, AcceptedEdgesAndPlacements) {
    Stream::Record matrix;
    matrix.width = matrix.height = 0;
    matrix.a = 3;
    matrix.d = -2;
    // Gives the placement checked below: the start is x = 1 and y = 6 - 2 = 4, since a negative d
    // extends upwards from f; the size is 3 x 2.
    matrix.e = 1;
    matrix.f = 6;
    Stream::Record dictionary;
    dictionary.type = 201;
    dictionary.width = dictionary.height = 0;
    dictionary.bits = dictionary.color_space = 0;
    dictionary.length = 3;
    dictionary.data = {7, 8, 9};
    // Any multiple of 90 is accepted, even outside 0 to 359; 45 is refused in the test above.
    for (std::int32_t rotation : {-90, 450}) {
        Job job;
        const Bytes s =
            Stream().header(rotation).object(dictionary).object(matrix).trailer(3).bytes;
        KEL_InputStorage* in = KEL_ByteArrayInputStorage::create(job, s.data(), s.size());
        KEL_MLTImage* page = KEL_AMFToMLTImage(job).mlt_image(in);
        ASSERT_NE(page, nullptr) << rotation << " " << job.status().message();
        KEL_BasicString<char> key(job);
        key.assign("JBIG2_dict");
        // The dictionary becomes a page attribute and not a layer. Its length is the 3 bytes of
        // data without the padding zero, though the trailer still counts the object.
        EXPECT_EQ(page->attribute(key).length(), 3u);
        const KEL_MLTData::Region& r = page->root()->data()->region();
        EXPECT_EQ(r.x_start, 1);
        EXPECT_EQ(r.y_start, 4);
        EXPECT_EQ(r.width(), 3);
        EXPECT_EQ(r.height(), 2);
        page->destroy();
        job.clear();
        in->destroy();
    }
}

// Thumbnail and palette objects leave the list; Flate-wrapped JPEG and byte-aligned MMR data
// arrive as JPEG and as raw rows.
TEST(AMFRead, SideObjectsAndWrappedCodings) {
    ASSERT_FALSE(example().jpeg.empty());
    const Bytes& jpeg = example().jpeg;
    const auto& mask = example().mask;
    // compressBound() gives the worst case; compress() then changes wrapped_size to the size
    // really used, and the vector is cut to it so that no stray bytes enter the stream.
    Bytes wrapped(compressBound(jpeg.size()));
    uLongf wrapped_size = wrapped.size();
    ASSERT_EQ(compress(wrapped.data(), &wrapped_size, jpeg.data(), jpeg.size()), Z_OK);
    wrapped.resize(wrapped_size);

    // The mask is coded in a job of its own, so neither its engines nor its status mix with the
    // job that reads the page.
    Job coder;
    KEL_EncodeMMROption aligned(coder);
    aligned.byte_aligned = true;
    const Bytes aligned_mmr =
        pull(KEL_EncodeMMR(coder, aligned).engine(amf_example::mask_rows(coder, mask)));
    ASSERT_FALSE(aligned_mmr.empty());

    // Two entries of three bytes, red and blue, in one row of 6 bytes.
    Stream::Record rgb_palette = palette(6);
    rgb_palette.color_space = KEL_AMFDef::s_rgb;
    rgb_palette.data_width = 2;
    rgb_palette.row_bytes = 6;
    rgb_palette.data = {255, 0, 0, 0, 0, 255};
    Stream::Record indexed;
    indexed.type = 1;
    indexed.width = 8;
    // One bit a pixel picks between the two palette entries, so 8 pixels fill one byte and the two
    // rows are 2 bytes.
    indexed.bits = 1;
    indexed.color_space = KEL_AMFDef::indexed;
    indexed.data_width = 8;
    indexed.data_height = 2;
    indexed.compression = 1;
    indexed.row_bytes = 1;
    indexed.length = 2;
    indexed.data = {0xF0, 0x0F};
    Stream::Record flate_jpeg;
    flate_jpeg.type = 1;
    flate_jpeg.width = 24;
    flate_jpeg.height = 16;
    flate_jpeg.data_width = 24;
    flate_jpeg.data_height = 16;
    // Flate around a JPEG. Its row_bytes stays 0, as coded data has no fixed row size.
    flate_jpeg.compression = 1300;
    flate_jpeg.length = static_cast<std::uint32_t>(wrapped.size());
    flate_jpeg.data = wrapped;
    Stream::Record paint;
    paint.type = 2;
    paint.width = static_cast<std::uint32_t>(mask.width);
    paint.height = static_cast<std::uint32_t>(mask.height);
    // Colour space and bits describe the colour being painted; data_width and data_height describe
    // the 1-bit mask that it is painted through.
    paint.color_space = KEL_AMFDef::s_rgb;
    paint.data_width = paint.width;
    paint.data_height = paint.height;
    paint.compression = 111;
    paint.length = static_cast<std::uint32_t>(aligned_mmr.size());
    paint.data = aligned_mmr;
    // The palette stands directly before the indexed image it belongs to; at the end of the list
    // or before a plain colour it would be refused. The count of 6 is all five objects plus the
    // header, including the two that do not become layers.
    const Bytes s = Stream()
                        .header()
                        .object(thumbnail())
                        .object(rgb_palette)
                        .object(indexed)
                        .object(flate_jpeg)
                        .object(paint)
                        .trailer(6)
                        .bytes;

    Job job;
    KEL_InputStorage* in = KEL_ByteArrayInputStorage::create(job, s.data(), s.size());
    KEL_MLTImage* page = KEL_AMFToMLTImage(job).mlt_image(in);
    ASSERT_NE(page, nullptr) << job.status().message();
    KEL_BasicString<char> key(job);
    key.assign("THUMBNAIL");
    const KEL_MLTAttributeValue& thumb = page->attribute(key);
    // More than four bytes must be there, since the next check reads a four-byte mark at the
    // start.
    ASSERT_GT(thumb.length(), 4u);
    EXPECT_EQ(std::memcmp(thumb.data(), "KELF", 4), 0);

    // The indexed image is the root even though it is the third object, because the thumbnail and
    // the palette were taken out of the list.
    KEL_MLTNode* root = page->root();
    auto* first = dynamic_cast<KEL_MLTUnmaskedImage*>(root->data());
    ASSERT_NE(first, nullptr);
    const KEL_Header& indexed_header = *first->image()->header();
    // The palette's colour space replaces the indexed one, while the pixels stay single-channel
    // indices and their bytes are delivered unchanged.
    EXPECT_EQ(indexed_header.color_type(), KEL_ColorType::s_rgb());
    EXPECT_EQ(indexed_header.channels, 1);
    EXPECT_EQ(indexed_header.palette().entries, 2u);
    EXPECT_EQ(pull(first->image()), indexed.data);

    auto* second = dynamic_cast<KEL_MLTUnmaskedImage*>(root->first_child()->data());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->image()->header()->encode_type(), KEL_EncodeType::jpeg());
    const Bytes inflated = pull(second->image());
    EXPECT_EQ(inflated.size(), jpeg.size());
    EXPECT_EQ(inflated, jpeg);

    auto* third = dynamic_cast<KEL_MLTMaskedColor*>(root->first_child()->next_sibling()->data());
    ASSERT_NE(third, nullptr);
    // The reader undoes the byte-aligned coding itself, so the mask can be compared without the
    // decoder that the round trip needs.
    EXPECT_EQ(third->mask()->header()->encode_type(), KEL_EncodeType::raw());
    const Bytes rows = pull(third->mask());
    ASSERT_EQ(rows.size(), mask.rows.size());
    for (std::size_t i = 0; i < rows.size(); i += 2) {
        EXPECT_EQ(rows[i], mask.rows[i]) << i;
        EXPECT_EQ(rows[i + 1] & 0xE0, mask.rows[i + 1] & 0xE0) << i;
    }
    // The deepest layer is the 8-bit palette of "s_rgb" colours.
    EXPECT_EQ(page->color().color_type(), KEL_ColorType::s_rgb());
    EXPECT_EQ(page->color().bits(), 8);
    page->destroy();
    job.clear();
    in->destroy();
}

// Sizes that only a header declares: each page is refused before anything is sized for it,
// in the memory a fresh small process would have.
TEST(AMFRead, DeclaredSizesBeyondTheCapAreRefusedInSmallMemory) {
    Stream::Record tall;
    // The width stays at the valid default of 2, so the number of rows is what has to be refused.
    tall.height = 4043309057U;
    Stream::Record wide;
    wide.width = 1U << 31;
    Stream::Record matrix;
    matrix.width = matrix.height = 0;
    matrix.a = 3;
    // Together with f this gives a start of 2e9 - 2e9 = 0, a valid position, so the layer is
    // refused for its height and not for its placement.
    matrix.d = -2.0e9f;
    matrix.f = 2000000000;
    // The cap is 2^20 = 1048576 a side. The cases sit one past it and around the 32-bit limits,
    // where a signed or a wrapped value could look small.
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"page 2^31 wide", Stream().header(0, 1U << 31, 24).trailer(1).bytes},
        {"page 2^31 - 1 wide", Stream().header(0, 0x7fffffffU, 24).trailer(1).bytes},
        {"page 2^32 - 1 high", Stream().header(0, 40, 0xffffffffU).trailer(1).bytes},
        {"page one past the cap", Stream().header(0, (1U << 20) + 1, 1).trailer(1).bytes},
        {"layer 4043309057 rows", Stream().header(0, 129, 65).object(tall).trailer(2).bytes},
        {"layer 2^31 wide", Stream().header(0, 129, 65).object(wide).trailer(2).bytes},
        {"matrix layer 2e9 rows", Stream().header(0, 129, 65).object(matrix).trailer(2).bytes},
    };
    for (const auto& c : cases) {
        // The body runs under the memory limit and reports through its return value, and the
        // expectation is checked outside. Sizing anything for the declared rows would exceed the
        // limit.
        const auto outcome = mfp::testing::RunUnderMemoryCeiling(mfp::testing::kOneGiB, [&] {
            Job job;
            KEL_InputStorage* in =
                KEL_ByteArrayInputStorage::create(job, c.stream.data(), c.stream.size());
            KEL_MLTImage* page = KEL_AMFToMLTImage(job).mlt_image(in);
            const bool refused =
                page == nullptr && job.status().ext_code() == KEL_ERROR_NOT_SUPPORTED;
            // A refused page is null, so destroy() cannot be called on it directly.
            kel_destroy(page);
            job.clear();
            in->destroy();
            return refused;
        });
        EXPECT_EQ(outcome, mfp::testing::CeilingOutcome::kPassed) << c.what;
    }
}

TEST(AMFRead, ClosedStorageAndEveryTruncationGiveACleanStatus) {
    {
        Job job;
        KEL_InputStorage* closed = KEL_FileInputStorage::create(job, 0, false);
        ASSERT_NE(closed, nullptr);
        EXPECT_EQ(KEL_AMFToMLTImage(job).mlt_image(closed), nullptr);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        KEL_AMFHeader header(job);
        // Without this the status of the failed page read would still be there and would satisfy
        // the check on the header.
        job.clear_status();
        EXPECT_FALSE(header.restore(closed));
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        closed->destroy();
    }
    ASSERT_FALSE(example().jpeg.empty());
    const Bytes full = example_stream();
    // Cuts at word boundaries, from an empty stream up to one that lacks just the last word of the
    // trailer.
    for (std::size_t n = 0; n < full.size(); n += 4) {
        Job job;
        // A copy of exactly n bytes, so that ASan sees any read past them.
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        KEL_InputStorage* in = KEL_ByteArrayInputStorage::create(job, cut.data(), cut.size());
        EXPECT_EQ(KEL_AMFToMLTImage(job).mlt_image(in), nullptr) << n;
        // Which error is reported depends on where the cut falls, so the test asks only that the
        // error bits are set.
        EXPECT_NE(job.status().code() & KEL_ERROR, 0u) << n;
        job.clear();
        kel_destroy(in);
    }
}

// ---- allocation failures --------------------------------------------------------------------

TEST(AMFMemory, EveryAllocationFailureIsReportedAndNothingLeaks) {
    ASSERT_FALSE(example().jpeg.empty());
    // Built before the loop, so that the failures injected there hit the code under test and not
    // the making of the fixture.
    const Bytes stream = example_stream();
    const unsigned long runs = testing::for_each_allocation_failure([&](unsigned long n) {
        Job job;
        KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(job, 4096);
        KEL_MLTImage* page = amf_example::make_page(job, example().jpeg, example().mask);
        // Either creation may have failed in this run, so both pointers are checked before the
        // write. The job is still cleared and the storage destroyed in every run, whichever step
        // failed.
        const bool written =
            page != nullptr && out != nullptr && amf_example::write_page(job, page, out);
        if (!written) {
            EXPECT_EQ(job.status().code(), KEL_ERROR_NOT_ENOUGH_MEMORY & 0xFFFF0000u) << n;
        }
        job.clear();
        kel_destroy(out);
    });
    // With no runs the body would never have been tried, and the test would pass without testing
    // anything.
    EXPECT_GT(runs, 0u);
    testing::for_each_allocation_failure([&](unsigned long n) {
        Job job;
        KEL_InputStorage* in = KEL_ByteArrayInputStorage::create(job, stream.data(), stream.size());
        KEL_MLTImage* page = in == nullptr ? nullptr : KEL_AMFToMLTImage(job).mlt_image(in);
        // A page is allowed to come back; when none does, running out of memory is the one
        // accepted reason, and not, for example, an invalid stream.
        if (page == nullptr) {
            EXPECT_EQ(job.status().code(), KEL_ERROR_NOT_ENOUGH_MEMORY) << n;
        }
        // The order matters: the page's layers and the job's engines can still refer to the input,
        // so the input goes last.
        kel_destroy(page);
        job.clear();
        kel_destroy(in);
    });
}

}  // namespace
}  // namespace kel
