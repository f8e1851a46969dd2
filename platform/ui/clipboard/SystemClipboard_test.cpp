/*
 * Checks the clipboard between two real processes: a child puts up bytes, this process reads them,
 * and then it takes the pasteboard over with contents of its own. The socket to the child keeps
 * the two in step.
 */
#include "platform/ui/clipboard/SystemClipboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/spawn/ChildProcess.h"

namespace {

using platform::ui::Pasteboard;

// Reads one line from the child, waiting at most `seconds`.
std::string readLine(int fd, int seconds) {
    std::string line;
    pollfd p{fd, POLLIN, 0};
    while (line.empty() || line.back() != '\n') {
        if (::poll(&p, 1, seconds * 1000) != 1) break;
        char c;
        // A closed socket or an error ends the line early, and the caller's comparison with the
        // full text then fails.
        if (::read(fd, &c, 1) != 1) break;
        line.push_back(c);
    }
    return line;
}

TEST(SystemClipboardTest, BytesOfAPrivateTypePutByAnotherProcessArriveAsTheyWere) {
    const char* childPath = std::getenv("MFP_UI_CLIPBOARD_CHILD");
    ASSERT_NE(childPath, nullptr);
    auto child = platform::spawn::startKeepingSocket(childPath, {}, 3);
    ASSERT_TRUE(child.started);
    // The child writes this line after setting its data, so the reads below cannot come too early.
    ASSERT_EQ(readLine(child.socket, 60), "ready\n");

    auto& pasteboard = Pasteboard::generalPasteboard();
    const std::string type = "test.Pboard.DeviceFax";
    EXPECT_EQ(pasteboard.availableTypeFromArray({"other", type}), type);
    EXPECT_EQ(pasteboard.dataForType(type),
              (Pasteboard::Data{0x00, 0x01, 0xfe, 0xff, 'r', 'e', 'c'}));

    // One byte makes the child's descriptor readable, which ends its run loop and lets it exit
    // with 0.
    ASSERT_EQ(::write(child.socket, "x", 1), 1);
    ::close(child.socket);
    EXPECT_EQ(platform::spawn::waitForKeptChild(child.pid, std::chrono::seconds(60)), 0);

    // Put up here, the contents are this process's own again.
    pasteboard.declareTypes_owner({"test.Pboard.MyFax"}, nullptr);
    ASSERT_TRUE(pasteboard.setData_forType({1, 2, 3}, "test.Pboard.MyFax"));
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{"test.Pboard.MyFax"});
    EXPECT_EQ(pasteboard.dataForType("test.Pboard.MyFax"), (Pasteboard::Data{1, 2, 3}));
}

}  // namespace
