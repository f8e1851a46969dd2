// The e-mail, environmental settings and About panels offscreen over a fake document: byte
// limits while typing, Return in each field, the validator's sheet, undo steps only for real
// changes, the stored preferences with their one notification, and the About fields and home
// page from a test bundle.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "Contavel/AddBookClass/PanelController/MRVAboutPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVEmailSubjectSetting.h"
#include "Contavel/AddBookClass/PanelController/MRVPreferencesPanelController.h"
#include "Contavel/AddBookClass/testing/MRVFakeEmailDocument.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"
#include "platform/workspace/Workspace.h"

namespace {

using platform::ui::testing::ScriptedUser;

// Several rounds, because handling one event can post others that a single pass might leave
// waiting.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs the panel's modal run with `act` played inside it.
template <class Run>
long runWith(std::function<void()> act, Run run) {
    // The zero timer fires only once an event loop runs, which is the one started inside run(). So
    // act has to end the modal run, directly or through a later timer, or run() does not come
    // back.
    QTimer::singleShot(0, [act = std::move(act)] { act(); });
    return run();
}

// GoogleTest builds a fresh fixture for each test, so panel and document start anew. The panel
// member is constructed before SetUp, but its window is first asked for after the test bundle is
// installed.
class EmailPanel : public ::testing::Test {
protected:
    void SetUp() override {
        installEditorTestBundle();
        panel.window()->show();
        settle();
    }
    // Adds to what the field already holds and returns the whole resulting text, so callers clear
    // the field first. It sends one event per UTF-16 unit, which suits the characters used here
    // but would split one outside the basic plane.
    std::string typed(QWidget* field, const QString& text) {
        field->setFocus();
        // Key by key, as a user types (QTest's own clicks know ASCII only).
        for (const QChar c : text) {
            // Key code 0 with only a text: the field has to take the character from the event's
            // text, which also works for kana.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
        return panel.subjectField() == field ? panel.subjectField()->stringValue()
                                             : panel.bodyField()->stringValue();
    }

    MRVEmailSubjectSetting panel;
    MRVFakeEmailDocument document;
};

// The subject holds 50 bytes of UTF-8, not 50 characters. Sixteen kana of three bytes make 48; a
// seventeenth would make 51, so it is refused whole and 48 bytes remain, with no partial
// character.
TEST_F(EmailPanel, FieldsHoldTheirByteLimits) {
    const struct {
        QString text;
        std::size_t keptBytes;
    } cases[] = {
        {QString(50, 'a'), 50},
        {QString(51, 'a'), 50},
        {QString(16, QChar(0x3042)), 48},  // three bytes each
        {QString(17, QChar(0x3042)), 48},
    };
    for (const auto& c : cases) {
        panel.subjectField()->clear();
        EXPECT_EQ(typed(panel.subjectField(), c.text).size(), c.keptBytes);
    }
    panel.bodyField()->setStringValue("");
    // The body has its own limit of 200 bytes: the 201st letter is dropped.
    EXPECT_EQ(typed(panel.bodyField(), QString(201, 'b')).size(), 200u);
}

// Return behaves differently in the two fields: it takes the focus away from the one-line subject,
// but stays in the body as a line break.
TEST_F(EmailPanel, ReturnEndsTheSubjectAndBreaksTheBodyLine) {
    panel.subjectField()->setFocus();
    settle();
    QTest::keyClick(panel.subjectField(), Qt::Key_Return);
    EXPECT_FALSE(panel.subjectField()->hasFocus());

    panel.bodyField()->setStringValue("ab");
    panel.bodyField()->setFocus();
    // Puts the insertion point behind "ab", so that the break and the "c" land at the end.
    panel.bodyField()->moveCursor(QTextCursor::End);
    QTest::keyClick(panel.bodyField(), Qt::Key_Return);
    QTest::keyClicks(panel.bodyField(), "c");
    EXPECT_EQ(panel.bodyField()->stringValue(), "ab\nc");
    EXPECT_TRUE(panel.bodyField()->hasFocus());
}

// U+0100 in the subject makes the validator object, so OK must leave the modal run going. The test
// then cancels it from a timer, which is why the code is 0 and the document keeps "Hello".
TEST_F(EmailPanel, AnInvalidSubjectShowsTheValidatorsSheetAndKeepsItsFocus) {
    ScriptedUser user;
    // The answer is queued before the run starts, because the sheet appears inside btnOK while the
    // test is still within that call.
    user.answerNextAlertWithButton("OK");
    document.subject = "Hello";
    document.body = "Body";
    bool focused = false;
    const long code = runWith(
        [&] {
            panel.subjectField()->setText(QString::fromUtf8("Price \u0100"));
            // Moves the focus off the subject first; otherwise finding it there later would prove
            // nothing.
            panel.bodyField()->setFocus();
            panel.btnOK();
            // The check waits for a later turn of the event loop, after the sheet has been
            // answered and the panel has had time to set the focus. Cancel then ends the run.
            QTimer::singleShot(10, [&] {
                focused = panel.subjectField()->hasFocus();
                panel.btnCancel();
            });
        },
        [&] { return panel.runModalWithDocument(document); });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_TRUE(user.shownAlerts()[0].asSheet);
    EXPECT_NE(user.shownAlerts()[0].message.find("Subject Line"), std::string::npos)
        << user.shownAlerts()[0].message;
    EXPECT_TRUE(focused);
    EXPECT_EQ(document.subject, "Hello");
    EXPECT_EQ(user.unexpected(), 0u);
}

// Cancel with a changed subject and OK with an unchanged one both leave nothing to undo; only OK
// with a real change does. The cases share one document, so the one that changes it has to come
// last.
TEST_F(EmailPanel, OnlyChangedTextsConfirmedWithOKBecomeUndoSteps) {
    document.subject = "Hello";
    document.body = "Line 1\nLine 2";
    const struct {
        bool confirm;
        const char* newSubject;  // none: left as shown
        long code;
        const char* subject;
        bool undoable;
    } cases[] = {
        {false, "Changed", 0, "Hello", false},
        {true, nullptr, 1, "Hello", false},
        {true, "Changed", 1, "Changed", true},
    };
    for (const auto& c : cases) {
        const long code = runWith(
            [&] {
                if (c.newSubject) panel.subjectField()->setText(c.newSubject);
                c.confirm ? panel.btnOK() : panel.btnCancel();
            },
            [&] { return panel.runModalWithDocument(document); });
        // Closes the undo group of this run before the undo state is read, so that one case's
        // changes do not run into the next.
        document.undoManager.endEventGroup();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(document.subject, c.subject);
        EXPECT_EQ(document.body, "Line 1\nLine 2");
        EXPECT_EQ(document.undoManager.canUndo(), c.undoable);
    }
    // A single undo must bring back the subject from before the last case.
    document.undoManager.undo();
    EXPECT_EQ(document.subject, "Hello");
}

class Settings : public ::testing::Test {
protected:
    // Points the user data directory at a temporary folder before the first test of the suite, so
    // that files kept under it do not land in the real user's data. mkdtemp fills in the pattern
    // in place, hence the writable array.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/settings_panels_test.XXXXXX";
        folder = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override { installEditorTestBundle(); }
    static inline std::string folder;
};

TEST_F(Settings, OKStoresBothPreferencesAndPostsOnceCancelNothing) {
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    // Both start as false, so the panel must show tag 0 twice and choosing tag 1 is a real change.
    defaults.setBool_forKey(false, kAllocateNumberFromLargestKey);
    defaults.setBool_forKey(false, kToolbarSendsWholeSearchStringKey);
    MRVPreferencesPanelController panel;
    std::vector<const void*> senders;
    auto& center = platform::notification::NotificationCenter::defaultCenter();
    // The handler refers to the local senders, so the observer has to be removed before the test
    // returns.
    center.addObserver(
        this, kPreferencesDidChangeNotification,
        [&](const platform::notification::Notification& n) { senders.push_back(n.object); });
    // Cancel runs first on the same panel. The second run then expects tag 0 again, which shows
    // that cancelled choices are not carried into the next run.
    for (const bool confirm : {false, true}) {
        const long code = runWith(
            [&] {
                EXPECT_EQ(panel.numberMatrix()->selectedTag(), 0);
                EXPECT_EQ(panel.searchMatrix()->selectedTag(), 0);
                panel.numberMatrix()->selectCellWithTag(1);
                panel.searchMatrix()->selectCellWithTag(1);
                confirm ? panel.btnOK() : panel.btnCancel();
            },
            [&] { return panel.runModal(); });
        EXPECT_EQ(code, confirm ? 1 : 0);
        EXPECT_EQ(defaults.boolForKey(kAllocateNumberFromLargestKey), confirm);
        EXPECT_EQ(defaults.boolForKey(kToolbarSendsWholeSearchStringKey), confirm);
        EXPECT_EQ(senders.size(), confirm ? 1u : 0u);
    }
    EXPECT_EQ(senders.front(), &panel);
    // The layout creates these cells with empty titles, so the text found here was set by the
    // panel.
    const auto cells = panel.numberMatrix()->findChildren<QRadioButton*>();
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0]->text(), "Start from the next available smallest Speed Dial ID");
    EXPECT_EQ(panel.window()->windowTitle(), "Environmental Settings");
    center.removeObserver(this);
}

// Gives each test its own empty application bundle and a workspace that records what would be
// opened instead of opening it.
class About : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/about_test.XXXXXX";
        bundle = std::string(::mkdtemp(pattern)) + "/Test.app";
        std::filesystem::create_directories(bundle + "/Contents/Resources");
        platform::workspace::Workspace::setSharedWorkspaceForTesting(&workspace);
    }
    void TearDown() override {
        // The shared workspace points to a member of this fixture, so it is reset before that
        // member is destroyed. The main bundle is global too; the last line puts the usual test
        // bundle back for tests that follow.
        platform::workspace::Workspace::setSharedWorkspaceForTesting(nullptr);
        std::filesystem::remove_all(std::filesystem::path(bundle).parent_path());
        installEditorTestBundle();
    }
    void writeInfo(const std::string& entries) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the bundle is made the main one.
        std::ofstream(bundle + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << entries << "</dict></plist>\n";
        platform::setMainBundle({"com.example.about", bundle});
    }

    std::string bundle;
    std::vector<std::string> opened;
    platform::workspace::Workspace workspace{
        "/opener", [this](const std::string&, const std::vector<std::string>& args) {
            opened.insert(opened.end(), args.begin(), args.end());
            return true;
        }};
};

TEST_F(About, FieldsComeFromTheBundleInformation) {
    writeInfo(
        "<key>CFBundleName</key><string>Book Tool</string>"
        "<key>CFBundleShortVersionString</key><string>2.5.1</string>"
        "<key>NSHumanReadableCopyright</key><string>(c) Makers</string>"
        "<key>Web Button Title</key><string>Visit us</string>"
        "<key>URL</key><string>https://www.example.com/tool</string>");
    MRVAboutPanelController panel;
    // Asks for the window first, so that the layout is loaded and the outlets exist before they
    // are read.
    panel.window();
    EXPECT_EQ(panel.titleField()->text(), "Book Tool");
    EXPECT_EQ(panel.versionField()->text(), "Version 2.5.1");
    EXPECT_TRUE(panel.smallTitleField()->text().isEmpty());
    EXPECT_EQ(panel.noticeField()->text(), "(c) Makers");
    EXPECT_EQ(panel.homePageButton()->text(), "Visit us");
    panel.homePageButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/tool"});
    const long code = runWith([&] { panel.btnOk(); }, [&] { return panel.runModal(); });
    EXPECT_EQ(code, 1);
}

// Covers a missing URL and one with the file scheme; neither may reach the workspace.
TEST_F(About, NothingOpensWithoutAWebURL) {
    for (const char* entries : {"", "<key>URL</key><string>file:///etc/passwd</string>"}) {
        writeInfo(entries);
        // A new panel for each set of entries, so that none of the fields is left over from the
        // previous bundle information.
        MRVAboutPanelController panel;
        panel.window();
        const QString layoutTitle = panel.homePageButton()->text();
        EXPECT_FALSE(layoutTitle.isEmpty()) << "the layout's title stays";
        EXPECT_TRUE(panel.titleField()->text().isEmpty());
        // Calls the action directly, so the result does not depend on whether the button is
        // enabled.
        panel.btnOpenHomePage();
    }
    EXPECT_TRUE(opened.empty());
}

}  // namespace
