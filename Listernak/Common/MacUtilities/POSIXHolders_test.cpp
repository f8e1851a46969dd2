/*
 * Checks that each holder really gives back what it held, by asking the system rather than the
 * holder. Descriptor numbers and paths are noted while the holder lives and probed after its scope
 * ends or it is reopened.
 */
#include "Listernak/Common/MacUtilities/POSIXHolders.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace MacUtilities;

TEST(POSIXHolders, CloseAndRemoveWhatTheyHold) {
    std::string path;
    {
        AutoTempFile file;
        EXPECT_FALSE(file.Open("/nonexistent-folder/xXXXXXX"));
        EXPECT_EQ(file.Get(), -1);
        ASSERT_TRUE(file.Open("/tmp/lstk-holder-XXXXXX"));
        path = file.Path();
        // The template's final X characters were replaced in the holder's copy.
        EXPECT_NE(path, "/tmp/lstk-holder-XXXXXX");
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(write(file.Get(), "x", 1), 1);
        // Opening again closes and removes the first file.
        ASSERT_TRUE(file.Open("/tmp/lstk-holder-XXXXXX"));
        EXPECT_FALSE(std::filesystem::exists(path));
        path = file.Path();
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    int read = -1;
    {
        AutoPipe pipe;
        ASSERT_TRUE(pipe.Open());
        // Only the number is kept, to be probed once the pipe is gone.
        read = pipe.ReadFD();
        EXPECT_EQ(write(pipe.WriteFD(), "y", 1), 1);
        char c = 0;
        EXPECT_EQ(::read(read, &c, 1), 1);
        EXPECT_EQ(c, 'y');
    }
    // fcntl fails with -1 on a descriptor that is not open.
    EXPECT_EQ(fcntl(read, F_GETFD), -1);  // closed

    const int fd = open("/dev/null", O_RDONLY);
    { const AutoFD holder(fd); }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    { const AutoFILE stream(std::fopen("/dev/null", "r")); }

    // Open closes the stream held before, also when the new path cannot be opened.
    AutoFILE stream;
    ASSERT_TRUE(stream.Open("/dev/null", "r"));
    // Noted now, since Get gives null after the failed Open.
    const int held = fileno(stream.Get());
    EXPECT_FALSE(stream.Open("/nonexistent-folder/log", "a"));
    EXPECT_EQ(stream.Get(), nullptr);
    EXPECT_EQ(fcntl(held, F_GETFD), -1);
}

}  // namespace
