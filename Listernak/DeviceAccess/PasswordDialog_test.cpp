/*
 * Drives the passcode dialog with scripted key presses and clicks, and the help opener with a
 * recording workspace, so that neither needs a person or a real viewer. RunDialog queues the
 * answer first, then runs the dialog and returns what the buffer and the field held. The help test
 * writes a small table of contents to a scratch folder and compares the paths that were opened.
 */
#include "Listernak/DeviceAccess/PasswordDialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/LstkHelp.h"
#include "platform/cf/testing/CFTestSupport.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/workspace/Workspace.h"

namespace {

using platform::ui::testing::ScriptedUser;

// Runs the dialog, typing the text and pressing the button; answers the buffer and the field.
struct DialogRun {
    std::string buffer;
    QString fieldText;
    int cursor;
    bool helpEnabled;
};

DialogRun RunDialog(bool digits, const char* typed, const char* button, ScriptedUser& user) {
    // These values show whether anything happened: "old" must survive a run that is not confirmed,
    // and helpEnabled starts true so that a false can only come from the button.
    DialogRun run{"old", {}, 0, true};
    // Queued before RunModal, which does not return until the dialog ends. The script runs inside
    // that call, so capturing run by reference is valid.
    user.answerNextModalRun(1, [&](QWidget& window) {
        auto* field = window.findChild<QLineEdit*>("password");
        QTest::keyClicks(field, typed);
        // The field is read before the click, which may close the window.
        run.fieldText = field->text();
        run.cursor = field->cursorPosition();
        run.helpEnabled = window.findChild<QPushButton*>("help")->isEnabled();
        window.findChild<QPushButton*>(button)->click();
    });
    const std::unique_ptr<Lstk::PasswordDialog> dialog(
        Lstk::PasswordDialog::Create("Prompt", digits));
    dialog->RunModal(run.buffer);
    return run;
}

TEST(PasswordDialogTest, DigitsModeAndCancel) {
    ScriptedUser user;
    const DialogRun five = RunDialog(true, "12345", "ok", user);
    EXPECT_EQ(five.fieldText, "1234");
    EXPECT_EQ(five.cursor, 4);
    EXPECT_EQ(five.buffer, "1234");
    EXPECT_FALSE(five.helpEnabled);  // no help folder set

    // The alert's answer must be queued before the run, because three digits bring up the warning
    // while the dialog is still running.
    user.answerNextAlertWithButton(Lstk::LocalizedText("IDOK"));
    const DialogRun three = RunDialog(true, "123", "ok", user);
    EXPECT_EQ(three.buffer, "old");
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_TRUE(user.shownAlerts()[0].asSheet);
    EXPECT_EQ(user.shownAlerts()[0].message, Lstk::LocalizedText("IDS_PWD_WRN_NOT4FIGURE"));

    EXPECT_EQ(RunDialog(true, "1234", "cancel", user).buffer, "old");
    // 17 letters are typed and the first 16 are kept.
    const DialogRun password = RunDialog(false, "abcdefghijklmnopq", "ok", user);
    EXPECT_EQ(password.buffer, "abcdefghijklmnop");
    EXPECT_EQ(user.unexpected(), 0u);
}

TEST(HelpTest, OpensThePageOfTheKey) {
    cftest::ScratchFolder folder;
    std::ofstream(folder.path() + "/HelpTOC.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
           "<key>TITLE_PAGE</key><string>index.html</string>"
           "<key>HID_PASSCODE</key><string>pass.html</string>"
           "<key>HID_GONE</key><string>gone.html</string></dict></plist>";
    // Two of the three pages in the table are written; gone.html is left out, so HID_GONE names a
    // page that does not exist.
    std::ofstream(folder.path() + "/index.html") << "x";
    std::ofstream(folder.path() + "/pass.html") << "x";
    std::vector<std::string> opened;
    const platform::workspace::Workspace workspace(
        "/bin/opener", [&](const std::string&, const std::vector<std::string>& args) {
            opened.insert(opened.end(), args.begin(), args.end());
            return true;
        });
    Lstk::UHelpUtils::SetWorkspaceForTesting(&workspace);
    // The first key opens pass.html and the null key falls back to TITLE_PAGE, index.html. The
    // last two open nothing, one for lack of the page and one for lack of an entry.
    for (const char* key :
         {"HID_PASSCODE", static_cast<const char*>(nullptr), "HID_GONE", "NONE"}) {
        Lstk::UHelpUtils::OpenPageFromHelpBook(key, folder.path().c_str());
    }
    Lstk::UHelpUtils::OpenPageFromHelpBook(nullptr, "/nonexistent");
    // Takes the pointer back before the local workspace is destroyed.
    Lstk::UHelpUtils::SetWorkspaceForTesting(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{folder.path() + "/pass.html",
                                                folder.path() + "/index.html"}));
}

}  // namespace
