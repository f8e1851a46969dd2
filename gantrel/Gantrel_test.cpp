/*
 * Runs the built gantrel program as a child process and checks what it leaves on each output
 * stream. One test captures standard output under different arguments and compares it with the
 * compiled-in namespace; the other sends standard error to a temporary file and expects that file
 * to stay empty.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "Common/testing/TestPaths.h"
#include "platform/spawn/ChildProcess.h"

using namespace std::chrono_literals;

namespace {

TEST(GantrelTest, PrintsOneTaggedLineWhateverTheArguments) {
    const std::string expected = std::string("<Namespace>") + GANTREL_NAMESPACE + "</Namespace>\n";
    const std::string gantrel = mfp::testing::BuildPath(GANTREL_PATH);
    for (const auto& args : {std::vector<std::string>{}, {"-x", "--help", "extra"}}) {
        auto r = platform::spawn::runCapturingOutput(gantrel, args, 10s, 4096);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.output, expected);
    }
    std::string_view ns = GANTREL_NAMESPACE;
    EXPECT_TRUE(ns.starts_with("http://"));
    EXPECT_TRUE(ns.ends_with("/2009/09/aio-svc"));
}

TEST(GantrelTest, WritesNothingToStandardError) {
    char path[] = "/tmp/gantrel_stderr_XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output is discarded, so only standard error can reach the file.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fd, 2);
    std::string gantrel = mfp::testing::BuildPath(GANTREL_PATH);
    char* argv[] = {gantrel.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(::posix_spawn(&pid, gantrel.c_str(), &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The end offset is the file's size, so a single byte written fails the test. It is final only
    // after waitpid.
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), 0);
    ::close(fd);
    ::unlink(path);
}

}  // namespace
