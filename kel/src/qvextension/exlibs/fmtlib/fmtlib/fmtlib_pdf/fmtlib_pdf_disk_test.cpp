/*
 * Exercises the work-file record through its public calls against real files in a temporary
 * directory. The fixture creates a record before each test and ends it afterwards, checking that
 * the allocator's live count is back at 0. Some tests use that record, while table-driven ones
 * create a fresh record per case so that no state carries over between records. Together they
 * cover path building, the transitions between states, read limits, patching, file permissions,
 * symbolic links and refused arguments.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::read_file;
using fmtlib_testing::write_file;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// TearDown calls End on disk_, so a test that ends the record itself must create a new one before
// it returns.
class PdfDiskTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FmtLibPdfDiskInit(7, &disk_, &alloc_.record), 0); }
    void TearDown() override {
        EXPECT_EQ(FmtLibPdfDiskEnd(7, disk_, &alloc_.record), 0);
        EXPECT_EQ(alloc_.live, 0);
    }
    // Names the record with instance 0, giving "<dir>/0fmtl_pdf_makerxref.tmp" by default. No file
    // exists until the first write.
    int name(const char* file = "fmtl_pdf_makerxref.tmp") {
        return FmtLibPdfDiskSetParam(7, disk_, 0, dir_.path().c_str(), file);
    }
    int write(const std::string& s) {
        return FmtLibPdfDiskWrite(7, disk_, s.data(), static_cast<std::int32_t>(s.size()));
    }
    // Returns just the bytes the call reported, and an empty string on an error number, so result
    // tells the end of data from a failure.
    std::string read(int n, int* result) {
        std::string buf(static_cast<std::size_t>(n), '\0');
        *result = FmtLibPdfDiskRead(7, disk_, buf.data(), n);
        return buf.substr(0, *result > 0 ? static_cast<std::size_t>(*result) : 0);
    }

    fmtlib_testing::TempDir dir_;
    fmtlib_testing::CountingAllocator alloc_;
    FMTLIBPdfDiskParam* disk_ = nullptr;
};

// Each case needs its own record because SetParam is accepted only once.
TEST_F(PdfDiskTest, NamesFromDirectoryInstanceAndFileName) {
    struct Case {
        std::string dir;
        int instance;
        std::string expected;
    };
    const std::string d = dir_.path();
    // One trailing slash is absorbed, so the second case equals the first, while "//" keeps one
    // slash and gains the separator. The sign of -3 is part of the number.
    const Case cases[] = {{d, 0, d + "/0fmtl_pdf_makerxref.tmp"},
                          {d + "/", 0, d + "/0fmtl_pdf_makerxref.tmp"},
                          {d + "//", 12, d + "//12fmtl_pdf_makerxref.tmp"},
                          {d, -3, d + "/-3fmtl_pdf_makerxref.tmp"}};
    for (const Case& c : cases) {
        FMTLIBPdfDiskParam* disk = nullptr;
        ASSERT_EQ(FmtLibPdfDiskInit(7, &disk, &alloc_.record), 0);
        EXPECT_EQ(
            FmtLibPdfDiskSetParam(7, disk, c.instance, c.dir.c_str(), "fmtl_pdf_makerxref.tmp"), 0);
        EXPECT_EQ(disk->status, FMTLIB_PDF_DISK_NAMED);
        EXPECT_STREQ(FmtLibPdfDiskGetFilePath(7, disk), c.expected.c_str());
        EXPECT_EQ(access(c.expected.c_str(), F_OK), -1) << "nothing is created on naming";
        EXPECT_EQ(FmtLibPdfDiskEnd(7, disk, &alloc_.record), 0);
    }
}

TEST_F(PdfDiskTest, DirectoryAndPathLengthsAreLimited) {
    struct Case {
        std::size_t dir_length;
        std::size_t name_length;
        int expected;
    };
    // The second case fails on the directory limit alone: its full length, 2049 + 1 + 10 + 1 =
    // 2061, would fit in 2112. The last case has an allowed directory but reaches 2113.
    const Case cases[] = {{2048, 10, 0},
                          {2049, 10, FMTLIB_PDF_ERR_DATA},
                          {2048, 62, 0},  // 2048 + 1 digit + 62 + 1 = 2112
                          {2048, 63, FMTLIB_PDF_ERR_DATA}};
    for (const Case& c : cases) {
        FMTLIBPdfDiskParam* disk = nullptr;
        ASSERT_EQ(FmtLibPdfDiskInit(7, &disk, &alloc_.record), 0);
        // Starts with a slash and does not end in one, so nothing is stripped and the length
        // counts in full.
        const std::string dir = "/" + std::string(c.dir_length - 1, 'd');
        const std::string file(c.name_length, 'n');
        EXPECT_EQ(FmtLibPdfDiskSetParam(7, disk, 0, dir.c_str(), file.c_str()), c.expected)
            << c.dir_length << " + " << c.name_length;
        if (c.expected == 0) {
            // The 2 stands for the separator and the single digit of instance 0.
            EXPECT_EQ(std::strlen(disk->path), c.dir_length + c.name_length + 2);
        }
        EXPECT_EQ(FmtLibPdfDiskEnd(7, disk, &alloc_.record), 0);
    }
}

// Null and empty directories must behave alike: naming succeeds, transfers fail with the NO_HDD
// number, and Close and Delete have nothing to do.
TEST_F(PdfDiskTest, WithoutADirectoryReadsAndWritesFailCleanly) {
    for (const char* dir : {static_cast<const char*>(nullptr), ""}) {
        FMTLIBPdfDiskParam* disk = nullptr;
        ASSERT_EQ(FmtLibPdfDiskInit(7, &disk, &alloc_.record), 0);
        ASSERT_EQ(FmtLibPdfDiskSetParam(7, disk, 0, dir, "x.tmp"), 0);
        char buf[8];
        std::int32_t size = 0;
        EXPECT_EQ(disk->status, FMTLIB_PDF_DISK_NO_HDD);
        EXPECT_EQ(FmtLibPdfDiskWrite(7, disk, "a", 1), FMTLIB_PDF_ERR_NO_HDD);
        EXPECT_EQ(FmtLibPdfDiskSeekWrite(7, disk, 0, SEEK_SET, "a", 1), FMTLIB_PDF_ERR_NO_HDD);
        EXPECT_EQ(FmtLibPdfDiskRead(7, disk, buf, 1), FMTLIB_PDF_ERR_NO_HDD);
        EXPECT_EQ(FmtLibPdfDiskReadLine(7, disk, buf, 8), FMTLIB_PDF_ERR_NO_HDD);
        EXPECT_EQ(FmtLibPdfDiskGetSize(7, disk, &size), FMTLIB_PDF_ERR_NO_HDD);
        EXPECT_EQ(FmtLibPdfDiskClose(7, disk), 0);
        EXPECT_EQ(FmtLibPdfDiskDelete(7, disk), 0);
        EXPECT_EQ(FmtLibPdfDiskGetFilePath(7, disk), nullptr);
        // The state is checked before the path is used, so even a path that exists gives a status
        // error.
        EXPECT_EQ(FmtLibPdfDiskOpen(7, disk, "/dev/null"), FMTLIB_PDF_ERR_STATUS);
        EXPECT_EQ(FmtLibPdfDiskEnd(7, disk, &alloc_.record), 0);
    }
}

// Each call from each state: the result and the state afterwards.
enum class Call {
    kSetParam,
    kWrite,
    kSeekWrite,
    kRead,
    kReadLine,
    kGetSize,
    kClose,
    kDelete,
    kOpen
};

// One row: the state to start in, the call to make, its expected result and the state expected
// afterwards.
struct StateCase {
    std::uint8_t from;
    Call call;
    int result;
    std::uint8_t to;
};

// Short names keep the table readable. The test also compares them by order: from W upwards a
// stream is open.
constexpr std::uint8_t C = FMTLIB_PDF_DISK_CREATED, N = FMTLIB_PDF_DISK_NAMED,
                       W = FMTLIB_PDF_DISK_WRITING, R = FMTLIB_PDF_DISK_READING;
constexpr int kStatus = FMTLIB_PDF_ERR_STATUS;

// Row order matters, because all rows share one path and closing leaves the file behind. Reading
// from N needs a file written by an earlier row, so that row must stay after a writing one and
// before the Delete rows. It yields 0 because a merely named record has a size of 0.
const StateCase kStateCases[] = {
    {C, Call::kSetParam, 0, N},
    {N, Call::kSetParam, kStatus, N},
    {W, Call::kSetParam, kStatus, W},
    {C, Call::kWrite, kStatus, C},
    {N, Call::kWrite, 0, W},
    {W, Call::kWrite, 0, W},
    {R, Call::kWrite, kStatus, R},
    {C, Call::kSeekWrite, kStatus, C},
    {N, Call::kSeekWrite, kStatus, N},
    {W, Call::kSeekWrite, 0, W},
    {R, Call::kSeekWrite, kStatus, R},
    {C, Call::kRead, kStatus, C},
    {N, Call::kRead, 0, R},
    {W, Call::kRead, 1, R},
    {R, Call::kRead, 1, R},
    {C, Call::kReadLine, kStatus, C},
    {W, Call::kReadLine, 4, R},
    {C, Call::kGetSize, kStatus, C},
    {N, Call::kGetSize, 0, N},
    {W, Call::kGetSize, 0, W},
    {R, Call::kGetSize, 0, R},
    {C, Call::kClose, kStatus, C},
    {N, Call::kClose, 0, N},
    {W, Call::kClose, 0, N},
    {R, Call::kClose, 0, N},
    {C, Call::kDelete, kStatus, C},
    {N, Call::kDelete, 0, N},
    {W, Call::kDelete, 0, N},
    {R, Call::kDelete, 0, N},
    {C, Call::kOpen, kStatus, C},
    {N, Call::kOpen, 0, R},
    {W, Call::kOpen, 0, R},
    {R, Call::kOpen, 0, R},
};

// Drives a fresh record into the starting state step by step, makes the one call, then checks
// result, status and whether a stream is open.
TEST_F(PdfDiskTest, StateByCallTable) {
    const std::string foreign = dir_.file("foreign.txt");
    write_file(foreign, bytes("foreign\n"));
    for (const StateCase& c : kStateCases) {
        FMTLIBPdfDiskParam* disk = nullptr;
        ASSERT_EQ(FmtLibPdfDiskInit(7, &disk, &alloc_.record), 0);
        char buf[16];
        if (c.from != C) {
            ASSERT_EQ(FmtLibPdfDiskSetParam(7, disk, 1, dir_.path().c_str(), "t"), 0);
        }
        // Holds for W and R alike, since R is reached by reading back what was written.
        if (c.from >= W) {
            ASSERT_EQ(FmtLibPdfDiskWrite(7, disk, "abc\n", 4), 0);
        }
        // A read of length 0 switches to READING without consuming anything, so all 4 bytes of
        // "abc\n" remain for the call under test.
        if (c.from == R) {
            ASSERT_EQ(FmtLibPdfDiskRead(7, disk, buf, 0), 0);
        }
        ASSERT_EQ(disk->status, c.from);
        std::int32_t size = -1;
        int r = 0;
        switch (c.call) {
            case Call::kSetParam:
                r = FmtLibPdfDiskSetParam(7, disk, 1, dir_.path().c_str(), "t");
                break;
            case Call::kWrite:
                r = FmtLibPdfDiskWrite(7, disk, "z", 1);
                break;
            case Call::kSeekWrite:
                r = FmtLibPdfDiskSeekWrite(7, disk, 0, SEEK_SET, "z", 1);
                break;
            case Call::kRead:
                r = FmtLibPdfDiskRead(7, disk, buf, 1);
                break;
            case Call::kReadLine:
                r = FmtLibPdfDiskReadLine(7, disk, buf, sizeof buf);
                break;
            case Call::kGetSize:
                r = FmtLibPdfDiskGetSize(7, disk, &size);
                if (r == 0) {
                    // W has written 4 bytes and R has 4 unread, so both report the same number.
                    EXPECT_EQ(size, c.from == N ? 0 : 4);
                }
                break;
            case Call::kClose:
                r = FmtLibPdfDiskClose(7, disk);
                break;
            case Call::kDelete:
                r = FmtLibPdfDiskDelete(7, disk);
                break;
            case Call::kOpen:
                r = FmtLibPdfDiskOpen(7, disk, foreign.c_str());
                break;
        }
        const int index = static_cast<int>(&c - kStateCases);
        EXPECT_EQ(r, c.result) << "case " << index;
        EXPECT_EQ(disk->status, c.to) << "case " << index;
        EXPECT_EQ(disk->file != nullptr, c.to >= W) << "case " << index;
        // Closes streams left open by the call; the result is not checked because C rows give a
        // status error here.
        FmtLibPdfDiskClose(7, disk);
        EXPECT_EQ(FmtLibPdfDiskEnd(7, disk, &alloc_.record), 0);
    }
}

// Follows one file of 6 + 6 + 4 = 16 bytes through mixed line and block reads, which share one
// stream position.
TEST_F(PdfDiskTest, ReadAfterWriteReopensFromTheStartAndStopsAtTheWrittenBytes) {
    ASSERT_EQ(name(), 0);
    ASSERT_EQ(write("line1\nline2\n"), 0);
    ASSERT_EQ(write("rest"), 0);
    std::int32_t size = 0;
    ASSERT_EQ(FmtLibPdfDiskGetSize(7, disk_, &size), 0);
    EXPECT_EQ(size, 16);
    char line[32];
    EXPECT_EQ(FmtLibPdfDiskReadLine(7, disk_, line, sizeof line), 6);
    EXPECT_STREQ(line, "line1\n");
    int r = 0;
    EXPECT_EQ(read(3, &r), "lin");
    // The size of 3 holds "e2" and the terminator, so the call fails, but both characters are
    // consumed. The next call therefore finds only the line feed and returns 1.
    EXPECT_EQ(FmtLibPdfDiskReadLine(7, disk_, line, 3), FMTLIB_PDF_ERR_DATA);  // "e2", no LF yet
    EXPECT_EQ(FmtLibPdfDiskReadLine(7, disk_, line, sizeof line), 1);
    EXPECT_EQ(read(100, &r), "rest");
    EXPECT_EQ(read(100, &r), "");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(FmtLibPdfDiskReadLine(7, disk_, line, sizeof line), 0);
    // A size below 2 is refused before the state or the stream is looked at.
    EXPECT_EQ(FmtLibPdfDiskReadLine(7, disk_, line, 1), FMTLIB_PDF_ERR_DATA);
}

// The 10 characters fit easily in the buffer, so the refusal comes from the missing line feed and
// not from lack of room.
TEST_F(PdfDiskTest, LineWithoutLineFeedIsRefused) {
    ASSERT_EQ(name(), 0);
    ASSERT_EQ(write("no newline"), 0);
    char line[32];
    EXPECT_EQ(FmtLibPdfDiskReadLine(7, disk_, line, sizeof line), FMTLIB_PDF_ERR_DATA);
}

// The record has counted 4 bytes. Depending on whether stdio has already flushed "abcd" when the
// digits are appended, the file ends up with 14 or 10 bytes; either exceeds 4 and is refused.
TEST_F(PdfDiskTest, FileGrownBehindTheRecordIsAnError) {
    ASSERT_EQ(name(), 0);
    ASSERT_EQ(write("abcd"), 0);
    FILE* other = std::fopen(disk_->path, "ab");
    ASSERT_NE(other, nullptr);
    std::fputs("0123456789", other);
    std::fclose(other);
    int r = 0;
    read(100, &r);
    EXPECT_EQ(r, FMTLIB_PDF_ERR_DATA);
}

// The zeros become "0000XY00" after the first patch and "0000XY0Z" after the second, which starts
// one byte before the end. "tail" then lands at offset 8, which shows that each patch returns to
// the end.
TEST_F(PdfDiskTest, SeekWritePatchesInsideAndWritingContinuesAtTheEnd) {
    ASSERT_EQ(name(), 0);
    ASSERT_EQ(write("00000000"), 0);
    ASSERT_EQ(FmtLibPdfDiskSeekWrite(7, disk_, 4, SEEK_SET, "XY", 2), 0);
    ASSERT_EQ(FmtLibPdfDiskSeekWrite(7, disk_, -1, SEEK_END, "Z", 1), 0);
    ASSERT_EQ(write("tail"), 0);
    ASSERT_EQ(FmtLibPdfDiskClose(7, disk_), 0);
    EXPECT_EQ(read_file(disk_->path), bytes("0000XY0Ztail"));
    // Close has put the record back to NAMED, and patching needs a file that is being written.
    EXPECT_EQ(FmtLibPdfDiskSeekWrite(7, disk_, 0, SEEK_SET, "a", 1), FMTLIB_PDF_ERR_STATUS);
}

TEST_F(PdfDiskTest, WrittenFileIsReplacedAndOwnerOnly) {
    ASSERT_EQ(name(), 0);
    write_file(disk_->path, bytes("old contents that are longer"));
    // The old file is readable by others, so the final 0600 can only come from the mode being set
    // again on open.
    ASSERT_EQ(chmod(disk_->path, 0644), 0);
    // With no mask the mode bits come from the opener alone. The mask belongs to the whole
    // process, so it is restored right after the write that opens the file.
    const mode_t old_mask = umask(0);
    ASSERT_EQ(write("new"), 0);
    umask(old_mask);
    ASSERT_EQ(FmtLibPdfDiskClose(7, disk_), 0);
    EXPECT_EQ(read_file(disk_->path), bytes("new"));
    struct stat st {};
    ASSERT_EQ(stat(disk_->path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(FmtLibPdfDiskDelete(7, disk_), 0);
    EXPECT_EQ(access(disk_->path, F_OK), -1);
    EXPECT_EQ(FmtLibPdfDiskDelete(7, disk_), 0);  // already gone
}

// The link sits at the exact path the record will open. Writing must fail before truncation
// reaches the target, and the record stays NAMED, so the read after it attempts its own open and
// is refused too.
TEST_F(PdfDiskTest, PlantedSymbolicLinkIsRefusedAndItsTargetUntouched) {
    ASSERT_EQ(name(), 0);
    const std::string target = dir_.file("target");
    write_file(target, bytes("keep"));
    ASSERT_EQ(symlink(target.c_str(), disk_->path), 0);
    EXPECT_EQ(write("evil"), FMTLIB_PDF_ERR_STREAM);
    EXPECT_EQ(disk_->status, FMTLIB_PDF_DISK_NAMED);
    EXPECT_EQ(read_file(target), bytes("keep"));
    int r = 0;
    read(4, &r);
    EXPECT_EQ(r, FMTLIB_PDF_ERR_STREAM);
}

// Delete acts on the path set by Open, not on the one built by SetParam, so the foreign file is
// the one removed.
TEST_F(PdfDiskTest, OpenNamesAForeignFileThatDeleteThenRemoves) {
    ASSERT_EQ(name(), 0);
    const std::string foreign = dir_.file("ocr.txt");
    write_file(foreign, bytes("V;1,0\n"));
    ASSERT_EQ(FmtLibPdfDiskOpen(7, disk_, foreign.c_str()), 0);
    std::int32_t size = 0;
    ASSERT_EQ(FmtLibPdfDiskGetSize(7, disk_, &size), 0);
    EXPECT_EQ(size, 6);
    char line[16];
    EXPECT_EQ(FmtLibPdfDiskReadLine(7, disk_, line, sizeof line), 6);
    ASSERT_EQ(FmtLibPdfDiskDelete(7, disk_), 0);
    EXPECT_EQ(access(foreign.c_str(), F_OK), -1);

    // A failed open leaves the record NAMED and usable, which lets the next Open get as far as its
    // length check: 2113 characters against a limit of 2112.
    EXPECT_EQ(FmtLibPdfDiskOpen(7, disk_, dir_.file("missing").c_str()), FMTLIB_PDF_ERR_STREAM);
    EXPECT_EQ(disk_->status, FMTLIB_PDF_DISK_NAMED);
    const std::string too_long(FMTLIB_PDF_DISK_PATH_MAX + 1, 'p');
    EXPECT_EQ(FmtLibPdfDiskOpen(7, disk_, too_long.c_str()), FMTLIB_PDF_ERR_DATA);
}

TEST_F(PdfDiskTest, BadArgumentsAreRefused) {
    char buf[4];
    std::int32_t size = 0;
    EXPECT_EQ(FmtLibPdfDiskInit(7, nullptr, &alloc_.record), FMTLIB_PDF_ERR_DATA);
    // The null name is caught before the state changes, so the record is still CREATED and can be
    // named on the next line.
    EXPECT_EQ(FmtLibPdfDiskSetParam(7, disk_, 0, "/tmp", nullptr), FMTLIB_PDF_ERR_DATA);
    ASSERT_EQ(name(), 0);
    EXPECT_EQ(FmtLibPdfDiskWrite(7, disk_, nullptr, 1), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskWrite(7, disk_, "a", -1), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskRead(7, disk_, buf, -1), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskRead(7, nullptr, buf, 1), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskGetSize(7, disk_, nullptr), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskGetSize(7, nullptr, &size), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskClose(7, nullptr), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskDelete(7, nullptr), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskOpen(7, disk_, nullptr), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfDiskEnd(7, nullptr, &alloc_.record), FMTLIB_PDF_ERR_DATA);

    fmtlib_testing::CountingAllocator failing;
    // Makes the first allocation fail, so Init has to report the memory error.
    failing.fail_after = 0;
    FMTLIBPdfDiskParam* disk = nullptr;
    EXPECT_EQ(FmtLibPdfDiskInit(7, &disk, &failing.record), FMTLIB_PDF_ERR_MEMORY);
}

TEST_F(PdfDiskTest, EndClosesAStreamLeftOpen) {
    ASSERT_EQ(name(), 0);
    ASSERT_EQ(write("data"), 0);
    // Copied because End releases the record that holds the path.
    const std::string path = disk_->path;
    ASSERT_EQ(FmtLibPdfDiskEnd(7, disk_, &alloc_.record), 0);
    EXPECT_EQ(read_file(path), bytes("data"));  // flushed by the close, not removed
    // Gives TearDown a live record to end, as the first one is gone.
    ASSERT_EQ(FmtLibPdfDiskInit(7, &disk_, &alloc_.record), 0);
}

}  // namespace
