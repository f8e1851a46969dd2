// The passcode dialog, the progress window and the help-page opener, offscreen.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "Common/testing/TestPaths.h"
#include "FWKCTVCommon/Classes/MRVPasswordDialogController.h"
#include "FWKCTVCommon/Classes/MRVProgressDialogController.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/bundle/BundleResources.h"
#include "platform/clock/Clock.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/plist/PlistValue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"
#include "platform/workspace/Workspace.h"

namespace {

namespace fs = std::filesystem;

// The dialogs under test take their texts from this bundle, so the literal strings expected below
// are its texts or the layouts' defaults.
const platform::BundleInfo kLibrary{"com.korvalen.nd.loomfield.framework.QUANDRELZU",
                                    mfp::testing::SourcePath(MFP_QUANDREL_BUNDLE)};

std::string text(const QLabel* label) { return label->text().toStdString(); }

// The clock is installed before the window is built, because loading the window records the start
// time that later estimates are measured from.
TEST(ProgressWindow, RemainingTimeFromTheInjectedClock) {
    platform::FixedClock clock({1000, 0});
    platform::setClockForTesting(&clock);
    MRVProgressDialogController progress("Reading", kLibrary, true, false);
    ASSERT_TRUE(progress.isShowing());
    EXPECT_EQ(text(progress.myCaption()), "Reading");
    const std::string initial = text(progress.myRemainTime());
    EXPECT_EQ(initial, "About 0 seconds remaining");

    // Zero percent gives no estimate, since the formula divides by the percentage.
    progress.processExecute(0);
    clock.set({1000, 500});
    // At 5% after half a second the estimate is held back: below 10% it needs at least one full
    // second. The percentage label changes all the same.
    progress.processExecute(5);
    EXPECT_EQ(text(progress.myCurrentProcess()), "5% done");
    EXPECT_EQ(text(progress.myRemainTime()), initial);

    clock.set({1002, 0});
    // Two seconds have now passed at 5%, so the remaining time is 2 * 95 / 5 = 38 seconds.
    progress.processExecute(5);
    EXPECT_EQ(text(progress.myRemainTime()), "About 38 seconds remaining");
    // A negative value only raises the window, so label and bar both stay at 5.
    progress.processExecute(-1);
    EXPECT_EQ(text(progress.myCurrentProcess()), "5% done");
    EXPECT_EQ(progress.myProgressIndicator()->doubleValue(), 5);

    progress.closeDialogProgress();
    EXPECT_FALSE(progress.isShowing());
    EXPECT_EQ(progress.myProgressIndicator(), nullptr);
    // After closing, the indicator pointer is null and the call returns before it touches a label.
    progress.processExecute(50);
    EXPECT_EQ(text(progress.myCurrentProcess()), "5% done");
    // The clock is a local of this test, so the global pointer to it has to be cleared before the
    // test returns.
    platform::setClockForTesting(nullptr);
}

// A connection woken by the notification ends its request at once, and the worker then asks
// whether the user cancelled: the answer must already be yes.
TEST(ProgressWindow, CancelPostsTheNotificationOnceWithTheRequestAlreadySet) {
    int posted = 0;
    bool setWhenPosted = false;
    MRVProgressDialogController progress("Reading", kLibrary, true, true);
    auto& center = platform::notification::NotificationCenter::defaultCenter();
    // The address of the counter serves as the observer's identity, and the same address removes
    // it below. The handler samples the cancel state during the post, which is the moment that
    // matters to a woken connection.
    center.addObserver(&posted, "ConnectDialogRequestCancel", [&](const auto&) {
        ++posted;
        setWhenPosted = progress.isUserNeedCancel();
    });
    progress.window()->show();
    EXPECT_FALSE(progress.isUserNeedCancel());
    QTest::mouseClick(progress.btnCancel(), Qt::LeftButton);
    // The first click disabled the button, so this one must not post a second time.
    QTest::mouseClick(progress.btnCancel(), Qt::LeftButton);
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(setWhenPosted);
    EXPECT_TRUE(progress.isUserNeedCancel());
    EXPECT_FALSE(progress.btnCancel()->isEnabled());
    EXPECT_EQ(text(progress.myCaption()), "Cancelling...");
    // The handler refers to locals of this test and must be gone before they are.
    center.removeObserver(&posted);
    progress.closeDialogProgress();
}

// An indeterminate window returns from processExecute right after raising itself, so the
// percentage label still has the zero written when the window loaded.
TEST(ProgressWindow, IndeterminateBarOnlyComesToTheFront) {
    MRVProgressDialogController progress("Status", kLibrary, true, true);
    EXPECT_EQ(progress.windowNibName(), "ProgressIsIndeterminate");
    EXPECT_TRUE(progress.myProgressIndicator()->isIndeterminate());
    progress.processExecute(50);
    EXPECT_EQ(text(progress.myCurrentProcess()), "0% done");
    progress.closeDialogProgress();
}

// Each refused entry breaks another rule: "012" is too short, "01a3" has a letter, and the last
// one has four characters, none of them ASCII, so it passes the length check and fails on the
// digit range.
TEST(PasscodeDialog, DigitsModeAcceptsExactlyFourAsciiDigits) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    for (const Case c : {Case{"0123", true}, Case{"012", false}, Case{"01a3", false},
                         Case{"\xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", false}}) {
        // A fresh user for each case makes the alert count start from zero, and the answer is
        // queued before confirm() puts up the alert.
        platform::ui::testing::ScriptedUser user;
        if (!c.accepted) user.answerNextAlertWithButton("OK");
        MRVPasswordDialogController dialog("Enter it", kLibrary, true);
        dialog.passwordTextField()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.confirm(), c.accepted) << c.typed;
        ASSERT_EQ(user.shownAlerts().size(), c.accepted ? 0u : 1u) << c.typed;
        if (!c.accepted) {
            EXPECT_TRUE(user.shownAlerts()[0].asSheet);
            EXPECT_EQ(user.shownAlerts()[0].message, "The passcode must be four digits (0-9).");
        }
    }
}

// Typing one character too many must bring back the text before it: the fifth digit in digits
// mode, the seventeenth character in text mode.
TEST(PasscodeDialog, OverLongEntryIsUndone) {
    MRVPasswordDialogController digits("", kLibrary, true);
    digits.window()->show();
    QTest::keyClicks(digits.passwordTextField(), "01234");
    EXPECT_EQ(digits.passwordTextField()->text().toStdString(), "0123");
    // The label is overwritten from the bundle on loading and would be blank if the key were not
    // found, so this also proves the lookup.
    EXPECT_EQ(text(digits.lblPass()), "Passcode:");

    MRVPasswordDialogController free("", kLibrary, false);
    free.window()->show();
    QTest::keyClicks(free.passwordTextField(), "abcdefghijklmnopq");
    EXPECT_EQ(free.passwordTextField()->text().toStdString(), "abcdefghijklmnop");
    // Outside digits mode confirm() checks nothing, so even the cleared field below is accepted.
    EXPECT_TRUE(free.confirm());
    free.passwordTextField()->clear();
    EXPECT_TRUE(free.confirm());
}

TEST(PasscodeDialog, OkEndsTheModalRunWithOne) {
    platform::ui::testing::ScriptedUser user;
    MRVPasswordDialogController dialog("", kLibrary, true);
    auto& app = platform::ui::Application::sharedApplication();
    // The block is handed over before the modal run begins, because runModalForWindow returns only
    // once that run has ended; the block is what ends it.
    platform::runloop::performOnMainThread([&dialog] {
        dialog.passwordTextField()->setText("4321");
        dialog.stopModalWithOK();
    });
    EXPECT_EQ(app.runModalForWindow(*dialog.window()), 1);
    // The entry is still readable after the window has closed, which is how a caller gets the
    // passcode.
    EXPECT_EQ(dialog.passwordTextField()->text().toStdString(), "4321");
}

// A help folder with a table of contents, and a workspace that records what it opens.
class HelpPages : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder.
        folder_ = fs::temp_directory_path() / ("help-" + std::to_string(::getpid()));
        // This creates a directory whose name looks like a page, for the case of a path that
        // exists but is no file.
        fs::create_directories(folder_ / "pages" / "folder.html");
        std::ofstream(folder_ / "pages" / "title.html") << "<html/>";
        using platform::PlistValue;
        // Of the four entries only TITLE_PAGE leads to a real file; the others name a directory, a
        // page that was not created, and an empty path.
        ASSERT_TRUE(
            PlistValue::dictionary({{"TITLE_PAGE", PlistValue::string("pages/title.html")},
                                    {"HID_FOLDER", PlistValue::string("pages/folder.html")},
                                    {"HID_MISSING", PlistValue::string("pages/none.html")},
                                    {"HID_EMPTY", PlistValue::string("")}})
                .writeFile((folder_ / "HelpTOC.plist").string(), platform::PlistFormat::Xml));
        comKorvalenNdLoomfieldScannerMRVHelpUtils::setWorkspaceForTesting(&workspace_);
    }
    // The global pointer is reset first, since the workspace it refers to is a member that dies
    // with the fixture.
    void TearDown() override {
        comKorvalenNdLoomfieldScannerMRVHelpUtils::setWorkspaceForTesting(nullptr);
        fs::remove_all(folder_);
    }
    // Declared before the workspace, so it is destroyed after the opener that writes to it.
    std::vector<std::string> opened_;
    platform::workspace::Workspace workspace_{
        "opener", [this](const std::string&, const std::vector<std::string>& args) {
            opened_.push_back(args.at(0));
            return true;
        }};
    fs::path folder_;
};

TEST_F(HelpPages, OnlyExistingFilesOpen) {
    using Help = comKorvalenNdLoomfieldScannerMRVHelpUtils;
    // A directory, an absent file, an empty path and a key not in the table must each open
    // nothing.
    for (const char* key : {"HID_FOLDER", "HID_MISSING", "HID_EMPTY", "HID_UNKNOWN"})
        Help::openPageFromHelpBook_withPath(std::string(key), folder_.string());
    EXPECT_TRUE(opened_.empty());
    // Without a key the title page is opened, and the result is the table's relative path joined
    // to the given folder.
    Help::openPageFromHelpBook_withPath(std::nullopt, folder_.string());
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], (folder_ / "pages/title.html").string());

    // A bundle without "WebHelp", and an empty table of contents: nothing.
    EXPECT_FALSE(Help::createHelpBookPathFromBundle(kLibrary));
    // Replacing the table on disk and calling again shows that the second call goes by the new
    // content: with no TITLE_PAGE entry the count stays at one.
    ASSERT_TRUE(platform::PlistValue::dictionary({}).writeFile((folder_ / "HelpTOC.plist").string(),
                                                               platform::PlistFormat::Xml));
    Help::openPageFromHelpBook_withPath(std::nullopt, folder_.string());
    EXPECT_EQ(opened_.size(), 1u);
}

}  // namespace
