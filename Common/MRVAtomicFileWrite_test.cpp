/*
 * Exercises the atomic write on real files in a scratch folder made for each test. Most checks
 * come in pairs: what the target holds afterwards, and which names the folder lists, since a
 * forgotten temporary file would show up there. The write failure is provoked in a forked child,
 * whose exit code carries the answer back to the parent.
 */
#include "Common/MRVAtomicFileWrite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writePlain(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class AtomicFileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string and
        // afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "atomic_write_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

TEST_F(AtomicFileWrite, NewAndShorterContentLeaveExactlyTheBytes) {
    const fs::path file = folder_ / "book.pxd";
    ASSERT_TRUE(mfp::writeFileAtomically(file, bytesOf("a much longer old content")));
    // 3 bytes over 24: writing into the old file without truncating it would leave the old tail
    // behind.
    ASSERT_TRUE(mfp::writeFileAtomically(file, bytesOf("new")));
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"book.pxd"});
    // Empty data skips the write loop altogether and still has to replace the file with one of 0
    // bytes.
    ASSERT_TRUE(mfp::writeFileAtomically(file, {}));
    EXPECT_EQ(fs::file_size(file), 0u);
}

// A full disk halfway through: the file size limit makes the write fail in a child process.
TEST_F(AtomicFileWrite, FailedWriteKeepsTheOldFileAndNoTemporary) {
    const fs::path file = folder_ / "backup.ndk";
    const std::string old = "the user's old address book";
    writePlain(file, old);
    const std::vector<std::uint8_t> big(1 << 20, 0x5A);

    // The limit is set in a child because it holds for a whole process, and a lowered hard limit
    // cannot be raised again without privilege.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit of 4096 bytes lies far below the 1048576 to be written, so the failure comes
        // after part of the data is in the temporary file. SIGXFSZ is ignored because its default
        // action would kill the child before write could return an error.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(mfp::writeFileAtomically(file, big) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so a normal exit is checked before the code is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the failed write must answer NO";
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"backup.ndk"});
}

TEST_F(AtomicFileWrite, LinkStaysALinkAndItsTargetGetsTheBytes) {
    fs::create_directory(folder_ / "real");
    const fs::path target = folder_ / "real" / "book.pxd";
    writePlain(target, "old");
    const fs::path link = folder_ / "link.pxd";
    // The target is relative, so it is found only if it is joined to the link's own folder rather
    // than to the working directory.
    fs::create_symlink("real/book.pxd", link);

    ASSERT_TRUE(mfp::writeFileAtomically(link, bytesOf("fresh")));
    // A rename over the link's path would have left a plain file here.
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("real/book.pxd"));
    EXPECT_EQ(readFile(target), "fresh");
}

TEST_F(AtomicFileWrite, ExistingModeIsKept) {
    const fs::path file = folder_ / "private.pxd";
    writePlain(file, "old");
    // 0640 differs from the 0600 the temporary file starts with, so the check fails if the old
    // mode is not copied. chmod sets it regardless of the umask.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(mfp::writeFileAtomically(file, bytesOf("new")));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(AtomicFileWrite, OwnerOnlyFilesEndUp0600NewOrNot) {
    const fs::path fresh = folder_ / "new.ndk";
    const fs::path existing = folder_ / "old.ndk";
    writePlain(existing, "old");
    ASSERT_EQ(::chmod(existing.c_str(), 0644), 0);
    // One file is missing and the other is 0644 beforehand; both must come out the same.
    for (const fs::path& file : {fresh, existing}) {
        ASSERT_TRUE(mfp::writeFileAtomically(file, bytesOf("secret"), mfp::FileAccess::OwnerOnly));
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << file;
        EXPECT_EQ(readFile(file), "secret");
    }
}

TEST_F(AtomicFileWrite, FolderOrMissingParentFails) {
    EXPECT_FALSE(mfp::writeFileAtomically(folder_, bytesOf("x")));
    // The missing parent makes the creation of the temporary file fail, before there is anything
    // to clean up.
    EXPECT_FALSE(mfp::writeFileAtomically(folder_ / "missing" / "f", bytesOf("x")));
    EXPECT_FALSE(mfp::writeFileAtomically("", bytesOf("x")));
    EXPECT_TRUE(entries().empty());
}

}  // namespace
