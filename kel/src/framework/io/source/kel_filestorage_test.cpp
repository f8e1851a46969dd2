/*
 * Runs the file input and output storages against real files in a temporary directory and compares
 * the results with what the system itself reports or produces. The cases cover positions, growth
 * by skipping, permissions, ownership of adopted descriptors, failing writes and wide paths.
 * Errors are checked in two places: the return value, and the status kept by the shared test
 * manager, which is cleared between steps so that an earlier error cannot satisfy a later check.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;

// Gives each test its own directory and manager. TearDown() expects no live blocks, so a test has
// to destroy every storage it created before it ends.
class FileStorage : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kel_io_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(m_.live_blocks(), 0);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    static std::vector<unsigned char> slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream is closed when the function returns, so the bytes are in the file before the
    // caller opens it again.
    static void spit(const std::string& p, const std::vector<unsigned char>& bytes) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    TestManager m_;
    std::string dir_;
};

// Skipping past the end must give the same file as the system's truncate: the written head,
// then zeros; skipping over bytes already there leaves them alone.
TEST_F(FileStorage, SkipPastEndMatchesTruncate) {
    const std::string ours = path("ours");
    auto* o = KEL_FileOutputStorage::create(m_, ours.c_str());
    ASSERT_NE(o, nullptr);
    const unsigned char head[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(o->write(head, 5), 5);
    EXPECT_EQ(o->skip(10), 10);
    EXPECT_EQ(o->size(), 15);
    // Only skip() and writes extend a file. The position is already 15, the size, so a move
    // forward is clamped to a distance of 0.
    EXPECT_EQ(o->move(100), 0);
    EXPECT_EQ(o->position(), 15);
    EXPECT_TRUE(o->to_begin());
    EXPECT_EQ(o->skip(3), 3);  // inside the file: no byte is touched
    // After to_begin() and skip(3) this lands on index 3 and replaces the 4, which is why the
    // reference file below starts with 1, 2, 3, 9, 5.
    EXPECT_EQ(o->put(9), 9);
    o->destroy();

    const std::string ref = path("ref");
    spit(ref, {1, 2, 3, 9, 5});
    ASSERT_EQ(std::system(("truncate -s 15 '" + ref + "'").c_str()), 0);
    EXPECT_EQ(slurp(ours), slurp(ref));
}

TEST_F(FileStorage, OpeningDirectoryFailsAndNewFileHonoursUmask) {
    auto* in = KEL_FileInputStorage::create(m_, dir_.c_str());
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(m_.status().message(), "KEL_PosixLowLevelFile::open()");

    const mode_t old = umask(027);
    const std::string p = path("new");
    auto* o = KEL_FileOutputStorage::create(m_, p.c_str());
    // The mask belongs to the whole process, so it is put back before any assertion can leave the
    // test.
    umask(old);
    ASSERT_NE(o, nullptr);
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The file is created with 0644, and the mask 027 takes away group write and all rights of
    // others: 0644 & ~027 is 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Opened for the process only: a child started later does not inherit it.
    EXPECT_NE(fcntl(o->descriptor(), F_GETFD) & FD_CLOEXEC, 0);
    o->destroy();

    // Opening an existing file for writing empties it.
    spit(p, {1, 2, 3});
    o = KEL_FileOutputStorage::create(m_, p.c_str());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->size(), 0);
    o->destroy();
}

TEST_F(FileStorage, MissingFileRecordsErrnoAndNullPathMakesClosedStorage) {
    const std::string missing = path("missing");
    EXPECT_EQ(KEL_FileInputStorage::create(m_, missing.c_str()), nullptr);
    EXPECT_EQ(std::string(m_.status().message()), "KEL_PosixLowLevelFile::open()");
    m_.clear_status();

    // The cast selects the narrow path overload. A null path is no failure here: it yields a
    // storage that exists but is closed, and that can be opened later.
    auto* in = KEL_FileInputStorage::create(m_, static_cast<const char*>(nullptr));
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->closed());
    unsigned char b[4];
    EXPECT_EQ(in->read(b, 4), -1);
    EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_IO_ERROR);
    m_.clear_status();
    EXPECT_FALSE(in->open(missing.c_str()));
    EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_EQ(std::string(in->name().c_str()), missing);  // the name stays after a failed open
    spit(missing, {4, 5, 6});
    EXPECT_TRUE(in->open(missing.c_str()));
    EXPECT_EQ(in->size(), 3);
    EXPECT_EQ(in->get(), 4);
    // One byte has been read, so the position is 1 and only one of the three steps back is
    // possible.
    EXPECT_EQ(in->move(-3), -1);
    EXPECT_EQ(in->position(), 0);
    // One before the end of three bytes is index 2, which holds 6; the next get() is at the end
    // and gives -1.
    EXPECT_TRUE(in->move_from_end(-1));
    EXPECT_EQ(in->get(), 6);
    EXPECT_EQ(in->get(), -1);
    unsigned char rest[2];
    m_.clear_status();
    EXPECT_EQ(in->read(rest, 2), 0);  // the end is no error
    EXPECT_EQ(m_.status().ext_code(), 0u);
    in->destroy();
}

TEST_F(FileStorage, AdoptedDescriptorIsLeftOpenAndRefusesCreateInput) {
    const std::string p = path("fd");
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Must be above zero, since descriptor 0 makes a closed storage, as shown further down.
    ASSERT_GT(fd, 0);
    auto* o = KEL_FileOutputStorage::create(m_, fd, false);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->write(reinterpret_cast<const unsigned char*>("abc"), 3), 3);
    // This storage was made from a descriptor and has no path from which a second reader could be
    // opened.
    EXPECT_EQ(o->create_input(), nullptr);
    EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    o->destroy();
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);  // still open
    ::close(fd);

    auto* closed = KEL_FileInputStorage::create(m_, 0, true);
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(closed->closed());
    closed->destroy();
    m_.clear_status();
    EXPECT_EQ(KEL_FileOutputStorage::create(m_, -2, true), nullptr);
    // The status names the concrete class and its source file although both share adopt(), because
    // each caller passes its own function, file and line.
    EXPECT_STREQ(m_.status().message(), "KEL_FileOutputStorage::initiate()");
    EXPECT_STREQ(m_.status().file_name(), "kel_fileoutputstorage.cpp");
    m_.clear_status();
    EXPECT_EQ(KEL_FileInputStorage::create(m_, -2, true), nullptr);
    EXPECT_STREQ(m_.status().message(), "KEL_FileInputStorage::initiate()");
    EXPECT_STREQ(m_.status().file_name(), "kel_fileinputstorage.cpp");
}

TEST_F(FileStorage, CreateInputSeesWrittenBytesWithItsOwnPosition) {
    const std::string p = path("both");
    auto* o = KEL_FileOutputStorage::create(m_, p.c_str());
    ASSERT_NE(o, nullptr);
    o->write(reinterpret_cast<const unsigned char*>("hello"), 5);
    KEL_InputStorage* in = o->create_input();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->get(), 'h');
    // The reader has moved to 1 while the writer is still at 5, so the two do not share one file
    // offset.
    EXPECT_EQ(o->position(), 5);
    o->put('!');
    // The reader measures the file at the time of the call and therefore counts the byte written
    // after it was created.
    EXPECT_EQ(in->size(), 6);
    in->destroy();
    o->destroy();
}

// A failed system write is reported as nothing written, never as the bytes asked for.
TEST_F(FileStorage, FailedWriteReportsNothingWritten) {
    // On Linux each write to this device fails with "no space left", which gives a repeatable
    // write error.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        GTEST_SKIP() << "/dev/full not available";
    }
    auto* o = KEL_FileOutputStorage::create(m_, fd, true);
    ASSERT_NE(o, nullptr);
    const unsigned char bytes[4] = {1, 2, 3, 4};
    // The low-level write returns -1 for this, but the storage reports a count of 0; put() keeps
    // -1 as its failure value.
    EXPECT_EQ(o->write(bytes, 4), 0);
    EXPECT_EQ(o->put(1), -1);
    EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(m_.status().message(), "KEL_PosixLowLevelIO::write()");
    o->destroy();
}

TEST_F(FileStorage, WidePathsConvertAndOverlongOnesAreRefused) {
    // The path is converted with wcstombs(), which follows LC_CTYPE; the plain "C" locale is not
    // expected to convert the accented letter.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string narrow = path("caf\xC3\xA9");
    // The last two bytes are the UTF-8 form of one letter. They are left out of the bytewise
    // widening and added back as a single wide character.
    std::wstring wide(narrow.begin(), narrow.end() - 2);
    wide += L'\u00E9';
    auto* o = KEL_WFileOutputStorage::create(m_, wide.c_str());
    ASSERT_NE(o, nullptr);
    o->put('x');
    KEL_InputStorage* in = o->create_input();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->get(), 'x');
    in->destroy();
    o->destroy();
    EXPECT_EQ(slurp(narrow), std::vector<unsigned char>{'x'});

    // 4096 bytes in multibyte form: refused before any system call.
    const std::wstring overlong = L"/tmp/" + std::wstring(2046, L'\u00E9');
    m_.clear_status();
    // Five ASCII characters plus 2046 letters of two bytes each need 4097 bytes, more than the
    // conversion buffer can take.
    EXPECT_EQ(KEL_WFileInputStorage::create(m_, overlong.c_str()), nullptr);
    EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(m_.status().message(), "KEL_PosixLowLevelFile::open()");
    // The locale is global to the process, so later tests need it restored.
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace kel
