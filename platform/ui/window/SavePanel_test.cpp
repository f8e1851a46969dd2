/*
 * Tests the panels along both of their ways to an answer. ScriptedUser stands in for the dialog in
 * the first test; the others run a real QFileDialog, driven by a zero timer inside the modal loop
 * or by closing the window under a sheet. They check the returned code, the path with its
 * extension and who is still alive afterwards.
 */
#include "platform/ui/window/SavePanel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <filesystem>

#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"

namespace {

using namespace platform::ui;

TEST(SavePanelTest, ScriptedAnswersGetTheAllowedExtensionAndAreRecorded) {
    platform::ui::testing::ScriptedUser user;
    // The three answers are used in order: the first lacks an extension and gets csv, the first
    // allowed type, the second has it already and stays as it is, and the third goes to the sheet.
    user.answerNextPanel(ModalResponseOK, {"/tmp/export/book"});
    user.answerNextPanel(ModalResponseOK, {"/tmp/export/book.csv"});
    user.answerNextPanel(ModalResponseCancel);
    auto panel = SavePanel::savePanel();
    panel->setTitle("Export");
    panel->setPrompt("Export");
    panel->setAllowedFileTypes({"csv", "txt"});
    panel->setNameFieldStringValue("Untitled.csv");
    EXPECT_EQ(panel->runModal(), ModalResponseOK);
    EXPECT_EQ(panel->path(), "/tmp/export/book.csv");
    EXPECT_EQ(panel->runModal(), ModalResponseOK);
    EXPECT_EQ(panel->path(), "/tmp/export/book.csv");
    // Starts as OK, so that Cancel below proves the completion ran, and before
    // beginSheetModalForWindow returned.
    ModalResponse sheetAnswer = ModalResponseOK;
    QWidget window;
    panel->beginSheetModalForWindow(window, [&](ModalResponse r) { sheetAnswer = r; });
    EXPECT_EQ(sheetAnswer, ModalResponseCancel);
    ASSERT_EQ(user.shownPanels().size(), 3u);
    EXPECT_TRUE(user.shownPanels()[0].isSave);
    EXPECT_EQ(user.shownPanels()[0].prompt, "Export");
    EXPECT_EQ(user.shownPanels()[0].nameFieldValue, "Untitled.csv");
    EXPECT_TRUE(user.shownPanels()[2].asSheet);
}

TEST(SavePanelTest, RealPanelConfirmedWithATypedNameAnswersItsPathAndHidesTheExtension) {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/save-panel-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    auto panel = SavePanel::savePanel();
    panel->setDirectory(folder);
    panel->setAllowedFileTypes({"pxd"});
    panel->setExtensionHidden(true);
    QLabel accessory("Format: PC-Fax address file");
    panel->setAccessoryView(&accessory);
    bool sawAccessory = false;
    // Queued before runModal blocks; it fires in the modal loop, when the dialog is up.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<QFileDialog*>(Application::sharedApplication().modalWindow());
        ASSERT_NE(dialog, nullptr);
        sawAccessory = accessory.window() == dialog;
        dialog->selectFile("clients");
        // accept() is protected in QFileDialog but public in QDialog.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(panel->runModal(), ModalResponseOK);
    EXPECT_TRUE(sawAccessory);
    EXPECT_EQ(panel->path(), folder + "/clients.pxd");
    EXPECT_EQ(panel->nameFieldStringValue(), "clients");
    // The label lives on this stack: still a child of the dialog, it would have been deleted with
    // it.
    EXPECT_EQ(accessory.parentWidget(), nullptr);

    auto open = OpenPanel::openPanel();
    open->setDirectory(folder);
    QTimer::singleShot(0, [] {
        if (auto* dialog = Application::sharedApplication().modalWindow()) dialog->close();
    });
    EXPECT_EQ(open->runModal(), ModalResponseCancel);
    EXPECT_TRUE(open->paths().empty());
    std::filesystem::remove_all(folder);
}

TEST(SavePanelTest, ClosingTheWindowUnderAPanelSheetCancelsItOnce) {
    std::vector<ModalResponse> answers;
    auto window = std::make_unique<QWidget>();
    window->show();
    auto panel = SavePanel::savePanel();
    panel->beginSheetModalForWindow(*window, [&](ModalResponse r) { answers.push_back(r); });
    ASSERT_NE(window->findChild<QFileDialog*>(), nullptr);
    window->close();
    // Destroying the window as well as closing it must not produce a second answer.
    window.reset();
    EXPECT_EQ(answers, std::vector<ModalResponse>{ModalResponseCancel});

    // A panel that goes while its sheet is open never calls back.
    QWidget other;
    other.show();
    auto gone = SavePanel::savePanel();
    gone->beginSheetModalForWindow(other, [&](ModalResponse r) { answers.push_back(r); });
    // The panel deletes its open sheet at once, so the dialog is gone on the next line and the
    // answer count stays at 1.
    gone.reset();
    EXPECT_EQ(other.findChild<QFileDialog*>(), nullptr);
    other.close();
    EXPECT_EQ(answers.size(), 1u);
}

}  // namespace
