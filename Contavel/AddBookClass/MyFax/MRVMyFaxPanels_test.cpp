// The new and open PC-fax file panels offscreen, their modal runs answered or driven in place
// of the user, with screenshots under UI_SCREENSHOT_DIR: the controls' enabling, the name
// limit, delete, rename and copy on real files, and the chooser of other folders' files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "Contavel/AddBookClass/MyFax/MRVNewMyFaxPanelController.h"
#include "Contavel/AddBookClass/MyFax/MRVOpenMyFaxPanelController.h"
#include "Contavel/AddBookClass/MyFax/testing/MRVMyFaxTestFolders.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

namespace fs = std::filesystem;
using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;
using OpenPanel = MRVOpenMyFaxPanelController;
using NewPanel = MRVNewMyFaxPanelController;
using platform::ui::testing::ScriptedUser;
using Names = std::vector<std::string>;

// Runs each test on real files in the base fixture's folders, with the screenshots in a folder of
// its scratch directory. The base is set up first because the screenshot path comes from its
// scratch directory, and the variable is unset before the base is torn down.
class MyFaxPanels : public MyFaxFolders {
protected:
    void SetUp() override {
        MyFaxFolders::SetUp();
        shots_ = scratch_.file("screenshots");
        fs::create_directories(shots_);
        ::setenv("UI_SCREENSHOT_DIR", shots_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("UI_SCREENSHOT_DIR");
        MyFaxFolders::TearDown();
    }

    // Each file contains its own name, so after a copy or rename its text still tells which file
    // it came from.
    void files(std::initializer_list<const char*> names) {
        for (const char* name : names) write(editorFolder() + "/" + name, name);
    }
    bool screenshotOf(std::string_view title) const {
        for (const auto& entry : fs::directory_iterator(shots_)) {
            if (entry.path().filename().string().find(title) != std::string::npos) return true;
        }
        return false;
    }
    static Names rows(const OpenPanel& panel) {
        Names names;
        for (const Info& info : panel.myFaxArray()) names.push_back(info.myFaxFileName());
        return names;
    }
    // Looks the row up by name, so the tests need not assume the order in which the panel lists a
    // folder. A name that is not listed gives the number of rows, one past the last.
    static int rowOf(const OpenPanel& panel, const std::string& name) {
        const Names names = rows(panel);
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // Replaces the earlier selection instead of adding to it, so an empty list clears the table.
    static void select(OpenPanel& panel, std::initializer_list<const char*> names) {
        std::vector<int> selected;
        for (const char* name : names) selected.push_back(rowOf(panel, name));
        panel.myFaxView()->selectRowIndexes_byExtendingSelection(selected, false);
    }
    // The text arrives as one edit through the field's own paste, so the length limit accepts or
    // refuses it as a whole.
    static void paste(platform::ui::TextField& field, const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        field.paste();
    }

    std::string shots_;
};

TEST_F(MyFaxPanels, EnablingByTheSelectedRows) {
    files({"a.pxd", "b.pxd", "c.pxd"});
    makeCurrent("b.pxd");
    OpenPanel panel;
    ASSERT_NE(panel.window(), nullptr);
    Info model;
    panel.attachParamModel(&model);
    EXPECT_EQ(rows(panel).size(), 3u);
    EXPECT_TRUE(panel.myFaxView()->selectedRowIndexes().empty());

    // The current file b.pxd can be copied and opened but neither renamed nor deleted, and a
    // selection that includes it cannot be deleted either. Several other rows can only be deleted
    // together, since the remaining actions need exactly one row.
    const struct {
        std::initializer_list<const char*> selected;
        bool field, remove, rename, copy, open;
    } cases[] = {
        {{}, false, false, false, false, false},
        {{"a.pxd"}, true, true, true, true, true},
        {{"a.pxd", "c.pxd"}, false, true, false, false, false},
        {{"b.pxd"}, true, false, false, true, true},
        {{"a.pxd", "b.pxd"}, false, false, false, false, false},
    };
    const QColor disabled =
        QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    for (const auto& c : cases) {
        select(panel, c.selected);
        const std::string what =
            std::to_string(c.selected.size()) + " rows" +
            (c.selected.size() > 0 ? std::string(" from ") + *c.selected.begin() : "");
        EXPECT_EQ(panel.fileNameField()->isEnabled(), c.field) << what;
        EXPECT_EQ(panel.deleteButtonControl()->isEnabled(), c.remove) << what;
        EXPECT_EQ(panel.renameButtonControl()->isEnabled(), c.rename) << what;
        EXPECT_EQ(panel.copyButtonControl()->isEnabled(), c.copy) << what;
        EXPECT_EQ(panel.openButtonControl()->isEnabled(), c.open) << what;
        EXPECT_TRUE(panel.closeButtonControl()->isEnabled()) << what;
        const QColor label = panel.fileNameLabel()->palette().color(QPalette::WindowText);
        // The label follows the name field: black for exactly one row, the palette's disabled
        // colour for none or several.
        EXPECT_EQ(label, c.selected.size() == 1 ? QColor(Qt::black) : disabled) << what;
    }

    // Chooser mode: only a single row can be opened.
    OpenPanel chooser;
    ASSERT_NE(chooser.window(), nullptr);
    chooser.attachParamModel_withOldFileNames(&model, {"/A/x.pxd", "/B/y.pxd"});
    for (const auto& selected : {std::vector<int>{}, {0}, {0, 1}}) {
        chooser.myFaxView()->selectRowIndexes_byExtendingSelection(selected, false);
        // These stay disabled for no, one and two rows alike; the selection changes only the open
        // button.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 chooser.fileNameField(), chooser.deleteButtonControl(),
                 chooser.renameButtonControl(), chooser.copyButtonControl(),
                 chooser.closeButtonControl()}) {
            EXPECT_FALSE(control->isEnabled());
        }
        EXPECT_EQ(chooser.openButtonControl()->isEnabled(), selected.size() == 1);
    }
    // A missing model or no names leave the panel as it was.
    chooser.attachParamModel_withOldFileNames(nullptr, {"/C/z.pxd"});
    // The model is valid here, so it is the empty list that gets refused.
    chooser.attachParamModel_withOldFileNames(&model, {});
    EXPECT_EQ(rows(chooser), (Names{"/A/x.pxd", "/B/y.pxd"}));
    // Each refusal logs its own message, the first for the null model and the second for the empty
    // list.
    EXPECT_TRUE(logged("inParamModel invalid"));
    EXPECT_TRUE(logged("oldMyFaxFileArray invalid"));
}

TEST_F(MyFaxPanels, NamesStayUnder248Characters) {
    NewPanel newPanel;
    OpenPanel openPanel;
    ASSERT_NE(newPanel.window(), nullptr);
    ASSERT_NE(openPanel.window(), nullptr);
    for (platform::ui::TextField* field : {newPanel.fileNameField(), openPanel.fileNameField()}) {
        // A disabled field takes no key presses, and the open panel disables its field while no
        // row is selected.
        field->setEnabled(true);
        field->setFocus();
        // 247 units is the longest text that fits, as the limit of 248 is itself excluded.
        paste(*field, std::string(247, 'a'));
        EXPECT_EQ(field->stringValue().size(), 247u);
        QTest::keyClick(field, Qt::Key_B);
        EXPECT_EQ(field->stringValue(), std::string(247, 'a')) << "a 248th character";
        // Going back to the accepted text also puts the insertion point at its end, after the
        // 247th character.
        EXPECT_EQ(field->cursorPosition(), 247);
        field->setStringValue("");
        paste(*field, "short");
        // 5 + 243 = 248, so the whole paste is dropped and "short" comes back.
        paste(*field, std::string(243, 'x'));
        EXPECT_EQ(field->stringValue(), "short") << "a paste that would make 248";
        // UTF-16 units are counted: a character outside the BMP takes two.
        field->selectAll();
        // Emptied by a key press, which is an edit, so the empty text becomes the last accepted
        // one. The refused paste below therefore falls back to "" and not to "short".
        QTest::keyClick(field, Qt::Key_Backspace);
        std::string wide;
        // Each character takes 4 bytes in UTF-8 and 2 units in UTF-16, so 123 of them make 492
        // bytes but 246 units. One more gives 248 units and is refused although it is only 124
        // characters; counting bytes would refuse both texts, and counting characters would accept
        // both.
        for (int i = 0; i < 123; ++i) wide += "\xF0\x9F\x93\xA0";
        paste(*field, wide + "\xF0\x9F\x93\xA0");
        EXPECT_EQ(field->stringValue(), "") << "248 units";
        paste(*field, wide);
        EXPECT_EQ(field->stringValue(), wide) << "246 units";
    }
}

TEST_F(MyFaxPanels, NewPanelRunsUntilANameIsAccepted) {
    files({"x.pxd"});
    // Without a model there is nowhere to put the name, so the call returns before any panel is
    // made.
    EXPECT_FALSE(NewPanel::runModalWith(nullptr));
    Info model;
    ScriptedUser user(false);
    user.answerNextAlertWithButton("OK");
    // Queued beforehand because runModalWith blocks: the timer fires inside the modal event loop,
    // when the panel is already the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        auto* field = window->findChild<platform::ui::TextField*>("fileNameField");
        auto* ok = window->findChild<QPushButton*>("ok");
        EXPECT_EQ(window->findChild<QLabel*>("fileNameLabel")->text().toStdString(),
                  "PC Fax Address Book File Name :");
        field->setStringValue("x");
        ok->click();  // x.pxd exists: refused, the panel stays
        EXPECT_EQ(user.shownAlerts().size(), 1u);
        // The refused name is left selected, so typing replaces it.
        EXPECT_EQ(field->selectedText().toStdString(), "x");
        field->setStringValue("Notes.PXD");
        ok->click();
    });
    ASSERT_TRUE(NewPanel::runModalWith(&model));
    // The typed extension is brought to ".pxd" and not doubled.
    EXPECT_EQ(model.myFaxFileName(), "Notes.pxd");
    // Still one alert, the one for "x": the second name was accepted without a question.
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_EQ(user.shownAlerts()[0].message, "A file of this name already exists.");
    EXPECT_TRUE(screenshotOf("-New_PC_Fax_Address_Book_File-modal"));

    // Cancel stops the run with the abort code, which runModalWith reports as false.
    QTimer::singleShot(
        0, [] { QApplication::activeModalWidget()->findChild<QPushButton*>("cancel")->click(); });
    EXPECT_FALSE(NewPanel::runModalWith(&model));
}

TEST_F(MyFaxPanels, DeleteVisitsRowsFromTheLastAndStopsAtAFailure) {
    files({"d1.pxd", "d2.pxd", "d3.pxd"});
    OpenPanel panel;
    ASSERT_NE(panel.window(), nullptr);
    Info model;
    panel.attachParamModel(&model);
    // Rows are addressed by their place in this list, so the test holds whatever order the folder
    // is read in.
    const Names before = rows(panel);
    ASSERT_EQ(before.size(), 3u);
    // The file of the middle row becomes a folder that cannot be removed.
    const std::string stuck = editorFolder() + "/" + before[1];
    fs::remove(stuck);
    write(stuck + "/inside", "");
    panel.myFaxView()->selectRowIndexes_byExtendingSelection({0, 1, 2}, false);

    ScriptedUser user;
    user.answerNextAlertWithButton("No");
    panel.deleteButton();
    EXPECT_EQ(rows(panel), before) << "No deletes nothing";

    // Two answers are queued because this run shows two alerts, the question and then the failure.
    user.answerNextAlertWithButton("Yes");
    user.answerNextAlertWithButton("OK");
    panel.deleteButton();
    // Alert 0 is the question answered with No, alert 1 the same question answered with Yes, and
    // alert 2 the failure on the middle row.
    ASSERT_EQ(user.shownAlerts().size(), 3u);
    EXPECT_EQ(user.shownAlerts()[1].message, "Delete the selected files?");
    EXPECT_EQ(user.shownAlerts()[1].buttons, (Names{"Yes", "No"}));
    EXPECT_EQ(user.shownAlerts()[2].message, "The file could not be deleted.");
    // Row 2 was visited first and is gone, row 1 failed, and row 0 was never reached. Starting
    // from the last row also keeps the indexes of the rows still to be visited valid.
    EXPECT_FALSE(fs::exists(editorFolder() + "/" + before[2]));
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_TRUE(fs::exists(editorFolder() + "/" + before[0]));
    EXPECT_EQ(rows(panel), (Names{before[0], before[1]}));
    // The table's own model must shrink together with the controller's list.
    EXPECT_EQ(panel.myFaxView()->model()->rowCount(), 2);

    // A whole deletion clears the selection and the name field.
    panel.myFaxView()->selectRowIndexes_byExtendingSelection({0}, false);
    panel.fileNameField()->setStringValue("typed");
    user.answerNextAlertWithButton("Yes");
    panel.deleteButton();
    // Row 0 held a plain file and goes this time; the folder in the other row was not selected and
    // stays.
    EXPECT_EQ(rows(panel), Names{before[1]});
    EXPECT_TRUE(panel.myFaxView()->selectedRowIndexes().empty());
    EXPECT_EQ(panel.fileNameField()->stringValue(), "");
    // Every alert had an answer waiting, so the last deletion raised nothing beyond its question.
    EXPECT_EQ(user.unexpected(), 0u);
}

TEST_F(MyFaxPanels, CopyAppendsAndSelectsRenameStaysInPlace) {
    files({"p.pxd", "q.pxd"});
    OpenPanel panel;
    ASSERT_NE(panel.window(), nullptr);
    Info model;
    panel.attachParamModel(&model);
    const Names before = rows(panel);
    ScriptedUser user;

    select(panel, {"p.pxd"});
    panel.fileNameField()->setStringValue("copy of p");
    // One method serves both buttons and tells copy from rename by the control handed to it.
    panel.renameCopyButton(panel.copyButtonControl());
    Names expected = before;
    expected.push_back("copy of p.pxd");
    EXPECT_EQ(rows(panel), expected);
    // The copy follows the two existing files, so it is row 2, and the selection moves to it from
    // the source.
    EXPECT_EQ(panel.myFaxView()->selectedRowIndexes(), std::vector<int>{2});
    EXPECT_EQ(panel.fileNameField()->stringValue(), "");
    // The text is the source's name, which proves that the content of p.pxd was copied.
    EXPECT_EQ(mrv_files_test::readText(editorFolder() + "/copy of p.pxd"), "p.pxd");

    select(panel, {"q.pxd"});
    const int row = rowOf(panel, "q.pxd");
    panel.fileNameField()->setStringValue("r.PXD");
    panel.renameCopyButton(panel.renameButtonControl());
    // Only this entry changes: the new name takes over the row of q.pxd, with its extension in
    // lower case.
    expected[static_cast<std::size_t>(row)] = "r.pxd";
    EXPECT_EQ(rows(panel), expected);
    EXPECT_EQ(panel.myFaxView()->selectedRowIndexes(), std::vector<int>{row});
    EXPECT_FALSE(fs::exists(editorFolder() + "/q.pxd"));
    EXPECT_EQ(mrv_files_test::readText(editorFolder() + "/r.pxd"), "q.pxd");
    EXPECT_TRUE(user.shownAlerts().empty());

    // A taken name is refused by the checks; a vanished file fails the copy itself.
    panel.fileNameField()->setStringValue("p");
    user.answerNextAlertWithButton("OK");
    panel.renameCopyButton(panel.renameButtonControl());
    fs::remove(editorFolder() + "/r.pxd");
    // The name "s" is free and passes the checks, so the failure can only come from the missing
    // source.
    panel.fileNameField()->setStringValue("s");
    user.answerNextAlertWithButton("OK");
    panel.renameCopyButton(panel.copyButtonControl());
    ASSERT_EQ(user.shownAlerts().size(), 2u);
    EXPECT_EQ(user.shownAlerts()[0].message, "A file of this name already exists.");
    EXPECT_EQ(user.shownAlerts()[1].message, "The file could not be written.");
    EXPECT_EQ(rows(panel), expected);
    // After a failure the typed name stays in the field, while a successful copy or rename clears
    // it.
    EXPECT_EQ(panel.fileNameField()->stringValue(), "s");
}

TEST_F(MyFaxPanels, OpenPanelOpensTheSelectedFile) {
    files({"o.pxd"});
    Info model;
    ScriptedUser user(false);
    // Runs inside the modal loop, as the open call below does not return until the panel is done.
    QTimer::singleShot(0, [] {
        auto* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->findChild<QLabel*>("fileNameLabel")->text().toStdString(),
                  "PC Fax Address Book File Name :");
        window->findChild<platform::ui::TableView*>("myFaxView")
            ->selectRowIndexes_byExtendingSelection({0}, false);
        window->findChild<QPushButton*>("openButton")->click();
    });
    ASSERT_TRUE(OpenPanel::runModalWith(&model));
    EXPECT_EQ(model.myFaxFileName(), "o.pxd");
    EXPECT_TRUE(screenshotOf("-Open_PC_Fax_Address_Book_File-modal"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    Info untouched;
    EXPECT_FALSE(OpenPanel::runModalWith(&untouched));
    // A closed window leaves the caller's model as it was handed in.
    EXPECT_EQ(untouched.myFaxFileName(), "");
}

TEST_F(MyFaxPanels, ChooserListsOtherFoldersAsFileBrowsersSort) {
    const Names paths = {model("Tessaline P481 tq") + "/a.pxd",
                         model("Orbanel LT8846") + "/f10.pxd", model("Orbanel LT8846") + "/b.pxd",
                         model("Orbanel LT8846") + "/F2.pxd"};
    EXPECT_EQ(OpenPanel::runModalToSelectMyFaxFileFromOldDevice({}), std::nullopt);
    ScriptedUser user;
    // With a single path there is nothing to choose, so it is returned directly.
    EXPECT_EQ(OpenPanel::runModalToSelectMyFaxFileFromOldDevice({paths[1]}), paths[1]);
    EXPECT_EQ(user.modalRuns(), 0u) << "one path shows no panel";

    Names listed;
    // Reads the texts from the table itself, so the check covers what the user sees and not the
    // paths handed in.
    auto readRows = [&listed](QWidget& window) {
        auto* table = window.findChild<platform::ui::TableView*>("myFaxView");
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            listed.push_back(table->model()->index(row, 0).data().toString().toStdString());
        }
    };
    user.answerNextModalRun(platform::ui::ModalResponseAbort, readRows);
    // paths[0] is listed last, so this also shows that the fallback goes by the caller's order and
    // not by the sorted rows.
    EXPECT_EQ(OpenPanel::runModalToSelectMyFaxFileFromOldDevice(paths), paths[0])
        << "a closed window gives the first path handed in";
    // Case is ignored and digits compare as numbers: b, F2, f10, where plain text order would put
    // F2 first and f10 before any f2. The folder is part of the sorted text, so a.pxd comes last.
    EXPECT_EQ(listed, (Names{"/Orbanel LT8846/b.pxd", "/Orbanel LT8846/F2.pxd",
                             "/Orbanel LT8846/f10.pxd", "/Tessaline P481 tq/a.pxd"}));
    EXPECT_TRUE(logged("myFaxFileName invalid, use first file instead"));

    user.answerNextModalRun(platform::ui::ModalResponseStop, [](QWidget& window) {
        window.findChild<platform::ui::TableView*>("myFaxView")
            ->selectRowIndexes_byExtendingSelection({2}, false);
        window.findChild<QPushButton*>("openButton")->click();
    });
    // Row 2 of the sorted list is f10.pxd, which is paths[1]; the row must be mapped back to its
    // full path and not used as an index into the caller's list.
    EXPECT_EQ(OpenPanel::runModalToSelectMyFaxFileFromOldDevice(paths), paths[1]);
}

}  // namespace
