/*
 * Checks that an alert answers the right code and answers it once, whether run modally, shown as a
 * sheet or answered by a script. The first tests click real buttons in the message box; the sheet
 * tests also close or destroy the parent window. The last test puts a ScriptedUser in place of the
 * box, which takes answers from a queue and records what each alert would have shown.
 */
#include "platform/ui/window/Alert.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"

namespace {

using namespace platform::ui;

Alert threeButtonAlert() {
    Alert alert;
    alert.setMessageText("Save changes?");
    alert.setInformativeText("The device was changed.");
    alert.addButtonWithTitle("Save");
    alert.addButtonWithTitle("Cancel");
    alert.addButtonWithTitle("Don't Save");
    return alert;
}

// Finds a button by its exact text, at any depth in the box. Null when there is no box or no such
// button.
QPushButton* buttonTitled(QWidget* box, const QString& title) {
    if (box == nullptr) return nullptr;
    for (auto* button : box->findChildren<QPushButton*>()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

TEST(AlertTest, EachButtonAnswersItsCode) {
    const struct {
        const char* title;
        ModalResponse code;
    } cases[] = {{"Save", 1000}, {"Cancel", 1001}, {"Don't Save", 1002}};
    for (const auto& c : cases) {
        Alert alert = threeButtonAlert();
        // Queued before runModal blocks, so it fires inside the modal run, when the box is already
        // the modal window. The captured references stay valid because runModal returns only after
        // the click.
        QTimer::singleShot(0, [&] {
            auto* button = buttonTitled(Application::sharedApplication().modalWindow(), c.title);
            ASSERT_NE(button, nullptr) << c.title;
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(alert.runModal(), c.code) << c.title;
    }
    Alert tooMany = threeButtonAlert();
    EXPECT_FALSE(tooMany.addButtonWithTitle("Fourth"));
}

TEST(AlertTest, SheetCompletionGetsTheButtonsCode) {
    QWidget window;
    window.show();
    Alert alert = threeButtonAlert();
    std::vector<ModalResponse> answers;
    alert.beginSheetModalForWindow(window, [&](ModalResponse code) { answers.push_back(code); });
    // The sheet's box is a child of the window, and it is there as soon as the call returns.
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    QTest::mouseClick(buttonTitled(box, "Don't Save"), Qt::LeftButton);
    // Closing the window after the click must add no second answer: the list stays at the single
    // code 1002.
    window.close();
    EXPECT_EQ(answers, std::vector<ModalResponse>{AlertThirdButtonReturn});
}

TEST(AlertTest, ClosingOrDestroyingTheParentEndsItsSheetOnce) {
    for (bool destroyOnly : {false, true}) {
        auto window = std::make_unique<QWidget>();
        window->show();
        Alert alert = threeButtonAlert();
        std::vector<ModalResponse> answers;
        alert.beginSheetModalForWindow(*window,
                                       [&](ModalResponse code) { answers.push_back(code); });
        // In the first pass the close ends the sheet, and the reset then destroys the box, which
        // tries to end it again. In the second pass destruction alone must end it. Either way one
        // abort is expected.
        if (!destroyOnly) window->close();
        window.reset();
        QApplication::processEvents();
        EXPECT_EQ(answers, std::vector<ModalResponse>{ModalResponseAbort}) << destroyOnly;
    }
}

TEST(AlertTest, ScriptedUserAnswersFromItsQueueAndRecordsTexts) {
    platform::ui::testing::ScriptedUser user;
    // Modal alerts and sheets draw on the same queue in order: the first answer goes to runModal,
    // the second to the sheet.
    user.answerNextAlertWithButton("Don't Save");
    user.answerNextAlertWithCode(AlertSecondButtonReturn);
    QWidget window;
    Alert alert = threeButtonAlert();
    EXPECT_EQ(alert.runModal(), AlertThirdButtonReturn);
    ModalResponse sheetCode = 0;
    alert.beginSheetModalForWindow(window, [&](ModalResponse code) { sheetCode = code; });
    // A scripted sheet calls its completion before returning, so no events need to be processed
    // first.
    EXPECT_EQ(sheetCode, AlertSecondButtonReturn);
    Alert plain;
    plain.setMessageText("Nothing queued");
    // With the queue empty the user answers abort, and this alert is the one counted as unexpected
    // below.
    EXPECT_EQ(plain.runModal(), ModalResponseAbort);

    // Asserted, because the lines below index the list up to 2.
    ASSERT_EQ(user.shownAlerts().size(), 3u);
    const auto& first = user.shownAlerts()[0];
    EXPECT_EQ(first.message, "Save changes?");
    EXPECT_EQ(first.informativeText, "The device was changed.");
    EXPECT_EQ(first.buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
    EXPECT_FALSE(first.asSheet);
    EXPECT_TRUE(user.shownAlerts()[1].asSheet);
    // The alert was given no button, so the default "OK" is what gets recorded.
    EXPECT_EQ(user.shownAlerts()[2].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(user.unexpected(), 1u);
}

}  // namespace
