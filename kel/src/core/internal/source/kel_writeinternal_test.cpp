// The raw image file against golden files and an independent parser (python struct), and the
// run-length byte-order conversion in front of it.

#include "kel/src/core/internal/public/kel_writeinternal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Common/testing/TestPaths.h"
#include "kel/src/core/internal/public/kel_convertendianqvrl.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"
#include "platform/testing/ShellCommand.h"

namespace kel {
namespace {

using pipeline_test::contents;
using pipeline_test::drive;
using pipeline_test::Job;

// Runs the file writer over data described by header; the file's bytes.
std::vector<unsigned char> write_file(Job& job, const KEL_Header& header,
                                      const std::vector<unsigned char>& data,
                                      bool must_build = true) {
    KEL_MemoryOutputStorage* storage = KEL_MemoryOutputStorage::create(job, 16);
    if (storage == nullptr) {
        // A missing storage is acceptable just for callers that provoke allocation failures and
        // pass must_build as false.
        EXPECT_FALSE(must_build);
        return {};
    }
    KEL_ReadByteArray in(job);
    KEL_WriteInternal out(job);
    // If the source engine cannot be built, its null goes into out.engine, which answers with null
    // as well, so one check below covers both.
    KEL_Engine* last = out.engine(in.engine(header, data.data(), data.size(), nullptr), storage);
    EXPECT_TRUE(last != nullptr || !must_build);
    if (last != nullptr) {
        drive(last);
    }
    // The bytes are copied out first because destroy ends the storage's life.
    std::vector<unsigned char> bytes = contents(storage);
    storage->destroy();
    return bytes;
}

// The line the independent parser prints for the file.
std::string parse(const std::vector<unsigned char>& file, const std::string& name) {
    const std::string path = ::testing::TempDir() + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
    // MFP_PYTHON3 selects the interpreter; without it the system path is used.
    const char* python = std::getenv("MFP_PYTHON3");
    const std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " " +
                                mfp::testing::SourcePath(KEL_INTERNAL_TESTDATA "/kelf_dump.py") +
                                " " + path;
    // Error output is captured too, so a parser that fails shows its message in the comparison
    // instead of an empty string.
    const std::string out =
        shell_test::commandOutput(command, shell_test::Capture::withStandardError);
    std::remove(path.c_str());
    return out;
}

// A file that cannot be opened gives an empty vector, so a missing golden file shows up as a
// mismatch with the written bytes.
std::vector<unsigned char> golden(const std::string& name) {
    std::ifstream in(mfp::testing::SourcePath(KEL_INTERNAL_TESTDATA "/" + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One image and its expected results: data is the writer's input with samples in host order, and
// parsed is the exact parser output, including the line end.
struct FileCase {
    const char* golden;  // null: no golden file, the parser line alone
    std::uint64_t width, height;
    std::uint16_t bits;
    std::uint16_t palette_bits;  // 0: no palette
    std::vector<unsigned char> data;
    const char* parsed;
};

TEST(RawImageFile, MatchesGoldenFilesAndTheIndependentParser) {
    // Copying the 16-bit values keeps them in host order, so on a little-endian machine 0x0102
    // goes in as 02 01 and has to come out of the file as 01 02.
    const std::uint16_t wide[] = {0x0102, 0x0304, 0xA0B0, 0xC0D0};
    std::vector<unsigned char> wide_bytes(8);
    std::memcpy(wide_bytes.data(), wide, 8);
    // In the parsed lines, types gives the data, encode and color type indexes in file order, and
    // palette gives bits, channels and entries. Values are printed in hexadecimal, so the palette
    // value 10 appears as a.
    const FileCase cases[] = {
        {"kelf_gray8_3x2.bin",
         3,
         2,
         8,
         0,
         {1, 2, 3, 4, 5, 6},
         "size=3x2 bits=8 channels=1 types=0/0/100 palette=0/0/0 values= data=010203040506\n"},
        {"kelf_gray16_2x2.bin", 2, 2, 16, 0, wide_bytes,
         "size=2x2 bits=16 channels=1 types=0/0/100 palette=0/0/0 values= data=01020304a0b0c0d0\n"},
        {"kelf_palette8_2x1.bin",
         2,
         1,
         8,
         8,
         {0, 1},
         "size=2x1 bits=8 channels=1 types=0/0/220 palette=8/3/2 values=a,14,1e,28,32,3c "
         "data=0001\n"},
        {"kelf_palette16_2x1.bin",
         2,
         1,
         8,
         16,
         {1, 0},
         "size=2x1 bits=8 channels=1 types=0/0/220 palette=16/3/2 "
         "values=1112,2122,3132,4142,5152,6162 data=0100\n"},
        // Width 5 at 1 bit: the 3 bits after the last sample of each row are cleared.
        {nullptr,
         5,
         2,
         1,
         0,
         {0xFF, 0xFF},
         "size=5x2 bits=1 channels=1 types=0/0/100 palette=0/0/0 values= data=f8f8\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.parsed);
        // Each case gets its own job, so a status left by one case cannot affect the next.
        Job job;
        KEL_Header header(job);
        pipeline_test::raw_header(header, c.width, c.height, 1);
        header.bits = c.bits;
        if (c.palette_bits != 0) {
            KEL_Header::KEL_Palette palette(job);
            palette.bits = c.palette_bits;
            palette.channels = 3;
            palette.entries = 2;
            // Two entries of three channels make six values. The wide ones have two different
            // bytes each, so a missing swap would be visible: 0x1112 would be printed as 1211 on a
            // little-endian machine.
            const std::uint16_t wide_values[] = {0x1112, 0x2122, 0x3132, 0x4142, 0x5152, 0x6162};
            const unsigned char narrow_values[] = {10, 20, 30, 40, 50, 60};
            // The size is passed in bytes: 6 for the 8-bit palette and 12 for the 16-bit one.
            ASSERT_TRUE(c.palette_bits == 8
                            ? palette.value(narrow_values, sizeof narrow_values)
                            : palette.value(reinterpret_cast<const unsigned char*>(wide_values),
                                            sizeof wide_values));
            ASSERT_TRUE(header.palette(palette));
            ASSERT_TRUE(header.color_type(KEL_ColorType::s_rgb()));
        }
        // write_header derives the number of palette values from the header's counts and relies on
        // a valid header for that, so validity is asserted before the run.
        ASSERT_TRUE(header.is_valid());
        const std::vector<unsigned char> file = write_file(job, header, c.data);
        EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
        if (c.golden != nullptr) {
            EXPECT_EQ(file, golden(c.golden));
        }
        EXPECT_EQ(parse(file, "kelf_case.bin"), c.parsed);
    }
}

TEST(RawImageFile, RunLengthDataIsStoredInHostOrder) {
    Job job;
    KEL_Header header(job);
    pipeline_test::raw_header(header, 16, 1, 1);
    header.bits = 1;
    header.encode_type(KEL_EncodeType::qv_rlc_be());
    // Three big-endian 2-byte units: 0x0003, 0x0007 and 0xFFFE. On a little-endian host they are
    // stored as 03 00, 07 00 and FE FF, which is the data expected below.
    const std::vector<unsigned char> units = {0x00, 0x03, 0x00, 0x07, 0xFF, 0xFE};
    const std::string parsed = parse(write_file(job, header, units), "kelf_rlc.bin");
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
    EXPECT_EQ(parsed,
              "size=16x1 bits=1 channels=1 types=0/330/100 palette=0/0/0 values= "
              "data=03000700feff\n");

    // Host-order data needs no conversion engine.
    KEL_Header host(job);
    pipeline_test::raw_header(host, 16, 1, 1);
    host.bits = 1;
    host.encode_type(KEL_EncodeType::qv_rle());
    KEL_ReadByteArray in(job);
    // These 6 bytes are not a whole number of 4-byte units, which does not matter here because the
    // engine is built but never driven.
    KEL_Engine* source = in.engine(host, units.data(), units.size(), nullptr);
    KEL_ConvertEndianQVRL convert(job);
    EXPECT_EQ(convert.engine(source), source);

    // 32-bit units need 32 bits per sample.
    KEL_Header lengths(job);
    pipeline_test::raw_header(lengths, 16, 1, 1);
    // The sample size stays as raw_header set it. The type has a host form, so the creator goes on
    // to build an engine, and check_src_condition then refuses the header.
    lengths.encode_type(KEL_EncodeType::qv_rlen_be());
    EXPECT_EQ(convert.engine(in.engine(lengths, units.data(), units.size(), nullptr)), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(job.status().message(), "KEL_ConvertEndianQVRLEngine::initiate()");
    // The file name shows that the refusal came from the engine's initiate and not from the
    // creator.
    EXPECT_STREQ(job.status().file_name(), "kel_convertendianqvrlengine.cpp");
    // With the status cleared, the message checked next has to come from the null call.
    job.clear_status();
    EXPECT_EQ(convert.engine(nullptr), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_ConvertEndianQVRL::engine()");
    EXPECT_STREQ(job.status().file_name(), "kel_convertendianqvrl.cpp");
}

TEST(RawImageFile, OddUnitCountIsBadDataAndTheLengthStaysZero) {
    Job job;
    KEL_Header header(job);
    pipeline_test::raw_header(header, 16, 1, 1);
    header.bits = 1;
    header.encode_type(KEL_EncodeType::qv_rle_be());
    // A whole first block, then a tail that is not a whole unit: the file keeps the first
    // block but never claims a length.
    const std::vector<unsigned char> units(4096 + 6, 0x11);
    const std::vector<unsigned char> file = write_file(job, header, units);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_DATA);
    EXPECT_STREQ(job.status().message(), "KEL_ConvertEndianQVRLEngine::execute()");
    EXPECT_STREQ(job.status().file_name(), "kel_convertendianqvrlengine.cpp");
    // The 56-byte header and the first block of 4096 bytes were written. The tail of 6 bytes
    // leaves a remainder of 2 in 4-byte units, so nothing of it reaches the file.
    ASSERT_EQ(file.size(), 56u + 4096u);
    // Bytes 8 to 15 hold the data length, behind the 4-byte magic and the 4-byte version.
    EXPECT_TRUE(
        std::all_of(file.begin() + 8, file.begin() + 16, [](unsigned char b) { return b == 0; }));
    // After a failed run clear reports false.
    EXPECT_EQ(job.clear(), false);

    KEL_WriteInternal out(job);
    KEL_MemoryOutputStorage* storage = KEL_MemoryOutputStorage::create(job, 16);
    EXPECT_EQ(out.engine(nullptr, storage), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_WriteInternal::engine()");
    EXPECT_STREQ(job.status().file_name(), "kel_writeinternal.cpp");
    storage->destroy();
}

// A file is either whole (its length field matches its data) or carries no length at all.
TEST(RawImageFile, AllocationFailuresNeverLeaveAWrongLength) {
    testing::for_each_allocation_failure([](unsigned long n) {
        // The counters are global, so they are reset for each round to make the final block count
        // belong to this round alone.
        pipeline_test::MemoryStats::global() = {};
        {
            // The inner scope destroys the job before the block count is read, so memory the job
            // still held is not counted as a leak.
            Job job;
            KEL_Header header(job);
            pipeline_test::raw_header(header, 100, 50, 1);
            header.bits = 16;
            // 100 by 50 samples of 2 bytes make 10000 bytes, so a whole file has 10056.
            const std::vector<unsigned char> data(100 * 50 * 2, 7);
            const std::vector<unsigned char> file = write_file(job, header, data, false);
            // A shorter file ends before its length field is complete, which leaves no length to
            // check.
            if (file.size() >= 16) {
                std::uint64_t length = 0;
                // The field is big-endian, so the first byte is the most significant. For 10000
                // the last two bytes are 0x27 and 0x10, and 0x27 * 256 + 0x10 gives 10000.
                for (int i = 8; i < 16; ++i) {
                    length = length << 8 | file[i];
                }
                // Without a palette the data starts right behind the 56-byte header.
                EXPECT_TRUE(length == 0 || length == file.size() - 56) << "allocation " << n;
                // This holds in both directions: an error leaves the length at 0, and a run
                // without an error has to fill it in.
                EXPECT_EQ(length != 0, (job.status().ext_code() & KEL_ERROR) == 0)
                    << "allocation " << n;
            }
        }
        EXPECT_EQ(pipeline_test::MemoryStats::global().blocks, 0) << "allocation " << n;
    });
}

}  // namespace
}  // namespace kel
