// The dump tee: each file kind read by an outside reader, the branch that goes on, and the
// failures of the file layer and of the writer.

#include "kel/src/core/dumptofile/public/kel_dumptofile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/testing/TestPaths.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/tiff/testing/kel_tiff_writesupport.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::drive;
using pipeline_test::Job;
using pipeline_test::TestOps;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t width = 6;
constexpr std::uint32_t height = 10;

// The values run 1, 4, 7 up to 178, all distinct within a byte, so a lost or shifted sample shows
// up in a comparison.
Bytes ten_rows() {
    Bytes rows(width * height);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<std::uint8_t>(i * 3 + 1);
    }
    return rows;
}

// Outlives the Job that dump() creates locally, so the message is copied, and branch should only
// be compared with null.
struct Dump {
    KEL_Engine* branch = nullptr;
    Bytes going_on;  // what the returned branch delivers
    unsigned int code = 0;
    std::string text;
};

// Sends an 8-bit gray image of 6 x 10 through the tee in a fresh Job, then reads the returned
// branch to its end.
template <class Path>
Dump dump(const Path* path, KEL_DumpToFile::FileType type, const Bytes& rows) {
    Job job;
    KEL_Header header(job);
    header.width = width;
    header.height = height;
    header.bits = 8;
    header.channels = 1;
    header.color_type(KEL_ColorType::gray());
    KEL_ReadByteArray source(job);
    Dump result;
    result.branch = KEL_DumpToFile(job).engine(
        source.engine(header, rows.data(), rows.size(), nullptr), path, type);
    // After a recorded failure no engine can be built any more (first-error rule).
    if (result.branch != nullptr && job.status().ext_code() == KEL_SUCCESS) {
        KEL_Engine* sink = TestOps(job).sink(result.branch, width, true, &result.going_on);
        EXPECT_NE(sink, nullptr) << job.status().message();
        // EXPECT_NE records a failure without leaving the function, so the null check is still
        // needed before driving the sink.
        if (sink != nullptr) {
            drive(sink);
        }
    }
    result.code = job.status().ext_code();
    result.text = job.status().message();
    return result;
}

// Test processes run side by side: each one has names of its own.
std::string temp_path(const char* name) {
    return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

// Two lowercase digits per byte, for comparison with the parser's data line: 178 becomes "b2".
std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

TEST(DumpToFile, EachFileKindHoldsTheImageAndTheChainGoesOn) {
    const Bytes rows = ten_rows();
    for (const auto type : {KEL_DumpToFile::tiff, KEL_DumpToFile::internal, KEL_DumpToFile::raw}) {
        // Names the file kind in failure messages, since the same checks run for three kinds.
        SCOPED_TRACE(type);
        const std::string path = temp_path("dump.out");
        const Dump d = dump(path.c_str(), type, rows);
        ASSERT_NE(d.branch, nullptr) << d.text;
        EXPECT_EQ(d.code, KEL_SUCCESS) << d.text;
        // The branch that goes on must deliver every row even though the other one has already
        // consumed the whole image.
        EXPECT_EQ(d.going_on, rows);
        const Bytes file = testing::read_file(path);
        if (type == KEL_DumpToFile::tiff) {
            const testing::CommandResult info = testing::run_command("tiffinfo -D " + path);
            EXPECT_EQ(info.status, 0);
            EXPECT_NE(info.output.find("Image Width: 6 Image Length: 10"), std::string::npos)
                << info.output;
            // Leaving out the first letter matches both "Warning" and "warning".
            EXPECT_EQ(info.output.find("arning"), std::string::npos) << info.output;
            // Expects the 60 samples uncompressed as the last bytes of the file.
            EXPECT_EQ(Bytes(file.end() - static_cast<long>(rows.size()), file.end()), rows);
        } else if (type == KEL_DumpToFile::internal) {
            const testing::CommandResult parsed = testing::run_command(
                testing::python3() + " " +
                mfp::testing::SourcePath(KEL_INTERNAL_TESTDATA "/kelf_dump.py") + " " + path);
            EXPECT_EQ(parsed.status, 0) << parsed.output;
            // rfind() from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(parsed.output.rfind("size=6x10 bits=8 channels=1", 0), 0u) << parsed.output;
            // The newline pins the end of the data, so extra bytes after the image would fail.
            EXPECT_NE(parsed.output.find("data=" + hex(rows) + "\n"), std::string::npos);
        } else {
            // The raw kind has no header: the file is exactly the 60 samples.
            EXPECT_EQ(file, rows);
        }
        // All kinds use the same path, so each round starts without the previous file.
        std::remove(path.c_str());
    }
}

TEST(DumpToFile, NarrowAndWidePathsWriteTheSameBytes) {
    const Bytes rows = ten_rows();
    const std::string narrow = temp_path("dump_narrow.tif");
    const std::string wide_name = temp_path("dump_wide.tif");
    std::wstring wide;
    for (const char c : wide_name) {
        // Widening char by char is right for ASCII paths, which the temporary folder is expected
        // to have.
        wide.push_back(static_cast<wchar_t>(c));
    }
    ASSERT_NE(dump(narrow.c_str(), KEL_DumpToFile::tiff, rows).branch, nullptr);
    ASSERT_NE(dump(wide.c_str(), KEL_DumpToFile::tiff, rows).branch, nullptr);
    EXPECT_EQ(testing::read_file(narrow), testing::read_file(wide_name));
    // Two empty results would also compare equal, so the content is checked separately.
    EXPECT_FALSE(testing::read_file(narrow).empty());
    std::remove(narrow.c_str());
    std::remove(wide_name.c_str());
}

TEST(DumpToFile, Failures) {
    const Bytes rows = ten_rows();
    // An unknown kind: refused, the file created and left empty.
    const std::string path = temp_path("dump_kind.out");
    std::FILE* existing = std::fopen(path.c_str(), "wb");
    ASSERT_NE(existing, nullptr);
    // The old content makes truncation visible: the file must be empty afterwards, not merely
    // untouched.
    std::fputs("old", existing);
    std::fclose(existing);
    // 3 lies one past the last enumerator, so writer() falls through its switch after the storage
    // has been opened.
    const Dump unknown = dump(path.c_str(), static_cast<KEL_DumpToFile::FileType>(3), rows);
    EXPECT_EQ(unknown.branch, nullptr);
    EXPECT_EQ(unknown.code, KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(unknown.text, "kel_create_dumptofile_engine()");
    EXPECT_TRUE(testing::read_file(path).empty());
    std::remove(path.c_str());

    // Opening fails before any sink is built, and dump() adds no status of its own, so the file
    // layer's code and text are what remain.
    const Dump missing = dump("/nonexistent-folder/dump.tif", KEL_DumpToFile::tiff, rows);
    EXPECT_EQ(missing.branch, nullptr);
    EXPECT_EQ(missing.code, KEL_ERROR_IO_ERROR);
    EXPECT_EQ(missing.text, "KEL_PosixLowLevelFile::open()");

    // A file that opens but takes no byte: the chain still gets its branch, the writer's
    // failure stays recorded.
    const Dump full = dump("/dev/full", KEL_DumpToFile::raw, rows);
    // The null checks in dump() have all passed by the time writing fails, so only the status
    // reveals the error. The helper then skips reading the branch.
    EXPECT_NE(full.branch, nullptr);
    EXPECT_EQ(full.code, KEL_ERROR_IO_ERROR);
    EXPECT_EQ(full.text, "KEL_PosixLowLevelIO::write()");

    // The helper always supplies an input, so the null case needs a Job of its own. It is refused
    // before the path is used, and no file "x" is created.
    Job job;
    EXPECT_EQ(KEL_DumpToFile(job).engine(nullptr, "x", KEL_DumpToFile::tiff), nullptr);
    EXPECT_STREQ(job.status().message(), "kel_create_dumptofile_engine()");
}

}  // namespace
}  // namespace kel
