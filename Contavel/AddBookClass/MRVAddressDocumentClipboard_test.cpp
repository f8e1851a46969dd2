// Copy in one editor process and paste in another, through the system clipboard of a virtual X
// server: device fax addresses pasted into the PC-fax list arrive as PC-fax copies.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"
#include "platform/spawn/ChildProcess.h"
#include "platform/ui/window/Application.h"

namespace {

std::string readLine(int fd, int seconds) {
    std::string line;
    pollfd p{fd, POLLIN, 0};
    while (line.empty() || line.back() != '\n') {
        if (::poll(&p, 1, seconds * 1000) != 1) break;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        line.push_back(c);
    }
    return line;
}

TEST(AddressDocumentClipboard, RecordsCopiedInAnotherEditorPasteAsPCFax) {
    // The copying editor claims its one instance in a temporary folder of its own.
    char pattern[] = "/tmp/contavel_clipboard_test.XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    ::setenv("TMPDIR", folder.c_str(), 1);
    installEditorTestBundle();
    platform::ui::Application::sharedApplication();
    const char* childPath = std::getenv("MFP_CLIPBOARD_COPY_CHILD");
    ASSERT_NE(childPath, nullptr);
    auto child = platform::spawn::startKeepingSocket(childPath, {}, 3);
    ASSERT_TRUE(child.started);
    ASSERT_EQ(readLine(child.socket, 60), "ready\n");

    MRVAddressDocument document;
    document.setDeviceDataShowing(true);
    EXPECT_TRUE(document.validatePasteRecordsPCFaxSelected());
    document.pasteRecords(16);
    const auto pasted =
        document.recordsOfClass(comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind());
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->name(), "Copy of Ann");
    EXPECT_EQ(pasted[1]->name(), "Copy of Bob");
    EXPECT_EQ(pasted[1]->number(), 2);
    EXPECT_EQ(pasted[1]->faxNumber(), "0311555");
    EXPECT_TRUE(
        document.recordsOfClass(comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind()).empty());

    ASSERT_EQ(::write(child.socket, "x", 1), 1);
    ::close(child.socket);
    EXPECT_EQ(platform::spawn::waitForKeptChild(child.pid, std::chrono::seconds(60)), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
