// The coded-strip writer and its page storage: copies of read pages, strip counts, old-style
// JPEG copies, the storage's page and strip rules, and the 4 GiB limit of TIFF offsets.

#include "kel/src/core/tiff/public/kel_writetiffcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/storage/public/kel_readstorage.h"
#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"
#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/core/tiff/public/kel_writetiff.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/core/tiff/testing/kel_tiff_pagebuilder.h"
#include "kel/src/core/tiff/testing/kel_tiff_writesupport.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/io/public/kel_boundedinput.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::contents;
using pipeline_test::drive;
using pipeline_test::Job;
using Bytes = std::vector<std::uint8_t>;

// An engine delivering bytes [begin, end) of file as coded data of header, read by the storage
// reader over a bounded window of its own storage.
KEL_Engine* strip_reader(Job& job, const Bytes& file, long long begin, long long end,
                         const KEL_Header& header) {
    auto* whole =
        KEL_ByteArrayInputStorage::create(job, file.data(), static_cast<long long>(file.size()));
    auto* window =
        KEL_InputStorageBound<>::create(job, KEL_Pointer<KEL_InputStorage>(whole), begin, end);
    whole->destroy();
    KEL_Engine* reader = KEL_ReadStorage(job).engine(window, header, 0, 0, KEL_Endian::little);
    window->destroy();
    return reader;
}

// A 4 x 6 gray page of three strips of 2 rows, StripByteCounts as given; coded strips are
// read up to the end of their window, not row by row.
Bytes three_strip_page(std::uint32_t last_count, std::uint16_t compression = 1) {
    testing::PageBuilder page = testing::PageBuilder::gray8(4, 6);
    page.longs(278, {2}).longs(273, {8, 16, 24}).longs(279, {8, 8, last_count});
    page.shorts(259, {compression});
    return page.build(16 + std::min<std::uint32_t>(last_count, 99));
}

struct Copy {
    Bytes file;
    unsigned int code;
    std::string text;
};

// Copies the strips of page 0 of source into a new file without decoding them; the last strip
// is cut to last_strip_bytes.
Copy copy_page(const Bytes& source, long long last_strip_bytes) {
    Job job;
    KEL_TIFFInfo info(job);
    auto* input = KEL_ByteArrayInputStorage::create(job, source.data(),
                                                    static_cast<long long>(source.size()));
    EXPECT_TRUE(info.load(input, 0u));
    input->destroy();
    KEL_Header strip(job);
    EXPECT_TRUE(KEL_TIFFStripUtility::set_strip_header(strip, info, 0));
    KEL_Vector<KEL_Engine*> strips(job);
    for (std::size_t i = 0; i < info.strip_offsets.size(); ++i) {
        const long long begin = info.strip_offsets[i];
        const long long bytes =
            i + 1 == info.strip_offsets.size() ? last_strip_bytes : info.strip_byte_counts[i];
        strips.push_back(strip_reader(job, source, begin, begin + bytes, strip));
    }
    const KEL_WriteTIFFCodeOption option(job, info);
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 256);
    KEL_Engine* last = KEL_WriteTIFFCode(job).engine(strips, memory, option);
    if (last != nullptr) {
        drive(last);
    }
    Copy copy{contents(memory), job.status().ext_code(), job.status().message()};
    memory->destroy();
    return copy;
}

std::uint32_t u32_at(const Bytes& file, std::size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | std::uint32_t{file[at + 3]} << 24;
}

// Offset of the value (or value field) of tag in the directory at 8.
std::size_t entry_of(const Bytes& file, unsigned int tag) {
    const unsigned int count = file[8] | file[9] << 8;
    for (unsigned int i = 0; i < count; ++i) {
        const std::size_t entry = 10 + 12 * i;
        if (static_cast<unsigned int>(file[entry] | file[entry + 1] << 8) == tag) {
            return entry;
        }
    }
    return 0;
}

TEST(WriteTIFFCode, CopiedPageKeepsItsStripsAndCounts) {
    const Bytes source = three_strip_page(8);
    const Copy copy = copy_page(source, 8);
    ASSERT_EQ(copy.code, KEL_SUCCESS) << copy.text;
    const std::size_t offsets = u32_at(copy.file, entry_of(copy.file, 273) + 8);
    const std::size_t counts = u32_at(copy.file, entry_of(copy.file, 279) + 8);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(u32_at(copy.file, counts + 4 * i), 8u);
        const std::size_t at = u32_at(copy.file, offsets + 4 * i);
        EXPECT_EQ(Bytes(copy.file.begin() + at, copy.file.begin() + at + 8),
                  Bytes(source.begin() + 8 + 8 * i, source.begin() + 16 + 8 * i));
    }
    const std::string path = testing::write_temp_file("copied.tif", copy.file);
    const testing::CommandResult info = testing::run_command("tiffinfo -D " + path);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.output.find("arning"), std::string::npos) << info.output;
    std::remove(path.c_str());
}

TEST(WriteTIFFCode, StripShorterThanItsCountIsRefused) {
    const Copy copy = copy_page(three_strip_page(100, 32773), 99);
    EXPECT_EQ(copy.code, KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(copy.text,
              "KEL_WriteTIFFCodeEngine::execute() - specified strip data size is not equal to "
              "read data size.");
    // The short strip's count is patched all the same: the file says what it holds.
    const std::size_t counts = u32_at(copy.file, entry_of(copy.file, 279) + 8);
    EXPECT_EQ(u32_at(copy.file, counts + 8), 99u);
}

// Strip engines that do not fit the option.
TEST(WriteTIFFCode, EngineCountMustFitThePage) {
    Job job;
    const Bytes source = three_strip_page(8);
    KEL_TIFFInfo info(job);
    auto* input = KEL_ByteArrayInputStorage::create(job, source.data(),
                                                    static_cast<long long>(source.size()));
    ASSERT_TRUE(info.load(input, 0u));
    input->destroy();
    KEL_Header strip(job);
    ASSERT_TRUE(KEL_TIFFStripUtility::set_strip_header(strip, info, 0));
    KEL_Vector<KEL_Engine*> two(job);
    two.push_back(strip_reader(job, source, 8, 16, strip));
    two.push_back(strip_reader(job, source, 16, 24, strip));
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 256);
    EXPECT_EQ(KEL_WriteTIFFCode(job).engine(two, memory, KEL_WriteTIFFCodeOption(job, info)),
              nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_WriteTIFFCode::engine()");

    // An option of the writer's own describes one strip: a second one fails when it starts.
    Job own;
    const Bytes rows(8, 1);
    KEL_Header header(own);
    header.width = 4;
    header.height = 2;
    header.bits = 8;
    header.channels = 1;
    header.color_type(KEL_ColorType::gray());
    KEL_Vector<KEL_Engine*> strips(own);
    KEL_ReadByteArray first(own), second(own);
    strips.push_back(first.engine(header, rows.data(), rows.size(), nullptr));
    strips.push_back(second.engine(header, rows.data(), rows.size(), nullptr));
    KEL_MemoryOutputStorage* out = KEL_MemoryOutputStorage::create(own, 256);
    KEL_Engine* last = KEL_WriteTIFFCode(own).engine(
        strips, out,
        KEL_WriteTIFFCodeOption(own, nullptr, 300, 300, KEL_TIFFImageFileHeader::little_endian));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(drive(last), 1u);
    EXPECT_EQ(own.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(own.status().message(), "KEL_WriteTIFFStorage::start_strip()");
    memory->destroy();
    out->destroy();
}

// An old-style JPEG page of two strips copied from one stream: the stream must hold every
// byte its directory counts, and a stream that ends exactly there is complete.
TEST(WriteTIFFCode, OldJpegCopyNeedsEveryCountedByte) {
    for (const long long stream_bytes : {45LL, 44LL}) {
        SCOPED_TRACE(stream_bytes);
        Job job;
        Bytes stream(45);
        for (std::size_t i = 0; i < stream.size(); ++i) {
            stream[i] = static_cast<std::uint8_t>(i + 1);
        }
        KEL_WriteTIFFCodeOption option(job);
        option.from_info = true;
        option.image_width = 16;
        option.image_length = 16;
        option.samples_per_pixel = 1;
        option.bits_per_sample.push_back(8);
        option.compression = KEL_TIFFAttributes::compression_ojpeg;
        option.jpeg_compression = 6;
        option.photometric_interpretation = KEL_TIFFAttributes::photometric_min_is_black;
        option.rows_per_strip = 8;
        option.jpeg_interchange_format = 1000;
        option.jpeg_interchange_format_length = 45;
        option.strip_offsets.push_back(1010);
        option.strip_offsets.push_back(1030);
        option.strip_byte_counts.push_back(20);
        option.strip_byte_counts.push_back(15);
        KEL_Header header(job);
        ASSERT_TRUE(option.attributes_to_header(header));
        const Bytes file_bytes = stream;
        KEL_Engine* reader = strip_reader(job, file_bytes, 0, stream_bytes, header);
        KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 256);
        KEL_Engine* last = KEL_WriteTIFFCode(job).engine(reader, memory, option);
        ASSERT_NE(last, nullptr) << job.status().message();
        drive(last);
        const Bytes file = contents(memory);
        if (stream_bytes == 45) {
            EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
            const std::size_t jif = u32_at(file, entry_of(file, 513) + 8);
            EXPECT_EQ(Bytes(file.begin() + jif, file.end()), stream);
            const std::size_t offsets = u32_at(file, entry_of(file, 273) + 8);
            EXPECT_EQ(u32_at(file, offsets), jif + 10);
            EXPECT_EQ(u32_at(file, offsets + 4), jif + 30);
        } else {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_DATA);
            EXPECT_STREQ(job.status().message(),
                         "KEL_WriteTIFFCodeEngine::write_data_for_jpeg_old()");
        }
        memory->destroy();
    }
}

TEST(WriteTIFFStorage, PageAndStripRules) {
    Job job;
    EXPECT_EQ(KEL_WriteTIFFStorage::create(job, static_cast<KEL_OutputStorage*>(nullptr)), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);

    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 256);
    KEL_WriteTIFFStorage* tiff = KEL_WriteTIFFStorage::create(job, memory);
    ASSERT_NE(tiff, nullptr);
    EXPECT_FALSE(tiff->end_strip());
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    EXPECT_STREQ(job.status().message(), "KEL_WriteTIFFStorage::end_strip()");
    job.clear_status();

    // One page of one strip of zero bytes, then a second strip the directory has no room for.
    KEL_WriteTIFFCodeOption option(job, nullptr, 300, 300, KEL_TIFFImageFileHeader::little_endian);
    KEL_Header header(job);
    header.width = 4;
    header.height = 1;
    header.bits = 8;
    header.channels = 1;
    header.color_type(KEL_ColorType::gray());
    ASSERT_TRUE(option.set_attributes(header));
    ASSERT_TRUE(tiff->start_page());
    ASSERT_TRUE(tiff->write_ifh(KEL_TIFFImageFileHeader::little_endian));
    tiff->directory()->init();
    ASSERT_TRUE(option.attributes_to_ifd(*tiff->directory()));
    ASSERT_TRUE(tiff->write_ifd());
    ASSERT_TRUE(tiff->start_strip());
    EXPECT_FALSE(tiff->start_strip());
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_WriteTIFFStorage::start_strip()");
    const Bytes file = contents(memory);
    EXPECT_EQ(u32_at(file, entry_of(file, 273) + 8), file.size());
    EXPECT_EQ(u32_at(file, entry_of(file, 279) + 8), 0u);
    tiff->destroy();
    memory->destroy();
}

// A page that would end past 4 GiB fails instead of wrapping its offsets; the header and the
// directory stay as written, the byte count unpatched.
TEST(WriteTIFFStorage, FileOffsetsStopAtFourGiB) {
    Job job;
    testing::CountingOutputStorage* counting = testing::CountingOutputStorage::create(job);
    const Bytes row(1 << 16, 0x5A);
    KEL_Header header(job);
    header.width = row.size();
    header.height = (1ULL << 16) + 1;  // 4 GiB + 64 KiB of rows
    header.bits = 8;
    header.channels = 1;
    header.color_type(KEL_ColorType::gray());
    KEL_Engine* last = KEL_WriteTIFF(job).engine(testing::repeat_row(job, header, &row), counting);
    ASSERT_NE(last, nullptr) << job.status().message();
    drive(last);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(job.status().message(), "KEL_WriteTIFFStorage::end_strip()");
    EXPECT_GT(counting->size(), 0xFFFFFFFFLL);
    EXPECT_EQ(counting->word_at(178, false), 0u);
    EXPECT_EQ(counting->word_at(8 + 2 + 12 * 6 + 8, false), 198u);  // StripOffsets
    EXPECT_EQ(counting->word_at(8 + 2 + 12 * 10 + 8, false), 0u);   // StripByteCounts
    counting->destroy();
}

}  // namespace
}  // namespace kel
