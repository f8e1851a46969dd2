/*
 * Tests window controllers, the edited state and the closing of documents with real widgets and
 * the shared document controller. The test document answers no close question by itself: it stores
 * the answer as a function, which lets a test look at the state between question and answer, as if
 * a sheet were open. Work put off to the main loop, such as closing undo groups and removing
 * closed documents, happens only when a test runs the loop with spinMainLoop.
 */
#include "platform/ui/window/Document.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/Application.h"
#include "ui_PasswordForm.h"

namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

void registerTestLayout() {
    registerLayout("DocumentTest", [](Layout& layout) {
        auto window = std::make_unique<QWidget>();
        // Qt shows its modified marker where [*] stands in the title.
        window->setWindowTitle("Document[*]");
        auto* column = new QVBoxLayout(window.get());
        auto* field = layout.addOutlet("nameField", new QLineEdit(window.get()));
        setTag(*field, 7);
        column->addWidget(field);
        // Tag 0 is a tag like any other: the untagged window and label around it are not it.
        auto* note = layout.addOutlet("noteField", new QLineEdit(window.get()));
        setTag(*note, 0);
        column->addWidget(new QLabel("Note", window.get()));
        column->addWidget(note);
        layout.setWindow(std::move(window));
    });
}

class TestDocument final : public Document {
public:
    void makeWindowControllers() override {
        addWindowController(std::make_unique<WindowController>("DocumentTest"));
    }
    void canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        DocumentDelegate* delegate, DocumentSelector shouldCloseSelector,
        void* contextInfo) override {
        ++questions;
        // The delegate, selector and context are copied, since the parameters are gone by the time
        // a test answers. A new question replaces the stored answer of the one before.
        pendingAnswer = [=, this](bool shouldClose) {
            sendDocumentAnswer(delegate, shouldCloseSelector, *this, shouldClose, contextInfo);
        };
    }
    int questions = 0;
    std::function<void(bool)> pendingAnswer;
};

// A short run in the default mode, in which posted work is served and the dispatcher gets to the
// point of waiting, where undo groups close.
void spinMainLoop() { platform::runloop::RunLoop::main().runInMode("default", 20ms); }

TEST(DocumentTest, WindowControllerFindsOutletsAndTags) {
    registerTestLayout();
    WindowController controller("DocumentTest");
    EXPECT_FALSE(controller.isWindowLoaded());
    auto* field = controller.outlet<QLineEdit>("nameField");
    ASSERT_NE(field, nullptr);
    // Asking for an outlet was enough to load the window.
    EXPECT_TRUE(controller.isWindowLoaded());
    EXPECT_EQ(controller.viewWithTag(7), field);
    EXPECT_EQ(controller.viewWithTag(8), nullptr);
    EXPECT_EQ(controller.viewWithTag(0), controller.outlet<QLineEdit>("noteField"));
    // An outlet that exists under the name but has another type is answered as nullptr, just like
    // an unknown one.
    EXPECT_EQ(controller.outlet<QLabel>("nameField"), nullptr);
    WindowController missing("NoSuchLayout");
    EXPECT_EQ(missing.window(), nullptr);
}

TEST(DocumentTest, DesignerFormsGiveOutletsByNameAndTagsByProperty) {
    registerDesignerLayout<Ui::PasswordForm, QDialog>("PasswordTest");
    WindowController controller("PasswordTest");
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(controller.window()->windowTitle(), "Passcode");
    auto* field = controller.outlet<QLineEdit>("passwordTextField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(controller.viewWithTag(1), controller.outlet<QPushButton>("bntOK"));
    // The second template argument decides the class of the window, here a dialog and not a plain
    // widget.
    EXPECT_NE(dynamic_cast<QDialog*>(controller.window()), nullptr);
}

TEST(DocumentTest, EditedStateFollowsUndoGroupsClosedAfterEachEvent) {
    registerTestLayout();
    TestDocument document;
    document.makeWindowControllers();
    document.showWindows();
    EXPECT_FALSE(document.isDocumentEdited());
    // An edit made during an event: its group closes before the loop waits again.
    platform::runloop::performOnMainThread(
        [&] { document.undoManager().registerUndoWithTarget(&document, [] {}); });
    spinMainLoop();
    EXPECT_EQ(document.undoManager().groupingLevel(), 0u);
    EXPECT_TRUE(document.isDocumentEdited());
    QWidget* window = document.windowControllers()[0]->window();
    EXPECT_TRUE(window->isWindowModified());
    // Takes back the one group counted so far, so the count goes from 1 to 0 and the mark goes
    // with it, without another run of the loop.
    document.undoManager().undo();
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_FALSE(window->isWindowModified());
    // This change is counted apart from the undo manager's, so it marks the window with no undo
    // group behind it, and ChangeCleared resets both counts.
    document.updateChangeCount(DocumentChangeType::ChangeDone);
    EXPECT_TRUE(document.windowControllers()[0]->window()->isWindowModified());
    document.updateChangeCount(DocumentChangeType::ChangeCleared);
    EXPECT_FALSE(document.isDocumentEdited());
}

TEST(DocumentTest, CloseWaitsForTheAnswerAndTheControllerDropsTheDocumentLater) {
    registerTestLayout();
    auto& controller = DocumentController::sharedDocumentController();
    // Not owned: the controller holds the document, so this pointer is good only until the loop
    // run that removes it.
    TestDocument* made = nullptr;
    controller.setDocumentFactory([&] {
        auto document = std::make_unique<TestDocument>();
        made = document.get();
        return document;
    });
    ASSERT_NE(controller.newDocument(), nullptr);
    ASSERT_EQ(controller.documents().size(), 1u);
    QWidget* window = made->windowControllers()[0]->window();
    EXPECT_TRUE(window->isVisible());

    // The close event is refused because no answer came while the question was being asked; the
    // window then waits for pendingAnswer.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(made->questions, 1);
    EXPECT_TRUE(window->isVisible());
    made->pendingAnswer(false);
    EXPECT_TRUE(window->isVisible());

    EXPECT_FALSE(window->close());
    // The late yes hides the window at once, yet the document is still listed on the next lines,
    // because its removal was only posted.
    made->pendingAnswer(true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(controller.documents().size(), 1u);
    spinMainLoop();
    EXPECT_TRUE(controller.documents().empty());
    // The factory refers to locals of this test while the controller outlives it, so it must be
    // taken out before returning.
    controller.setDocumentFactory({});
}

// The quit road asks one document after the other, each only once the one before has answered
// (its question may be a sheet); a no ends the round with the rest still open.
TEST(DocumentTest, ClosingAllAsksEachDocumentInTurnAndStopsAtTheFirstNo) {
    registerTestLayout();
    auto& controller = DocumentController::sharedDocumentController();
    // Filled in the order of making, which is also the order of asking. An entry dangles once its
    // document has been removed.
    std::vector<TestDocument*> made;
    controller.setDocumentFactory([&] {
        auto document = std::make_unique<TestDocument>();
        made.push_back(document.get());
        return document;
    });
    for (int i = 0; i < 3; ++i) ASSERT_NE(controller.newDocument(), nullptr);
    std::vector<bool> outcomes;
    const auto closeAll = [&] {
        controller.closeAllDocumentsWithCompletion([&](bool all) { outcomes.push_back(all); });
    };

    closeAll();
    EXPECT_EQ(made[0]->questions, 1);
    EXPECT_EQ(made[1]->questions, 0);
    closeAll();  // a second Quit while the first question is open asks nothing more
    EXPECT_EQ(made[0]->questions, 1);
    // Answering yes closes the first document and asks the second within this same call, so no
    // loop run is needed before the checks below.
    made[0]->pendingAnswer(true);
    EXPECT_FALSE(made[0]->windowControllers()[0]->window()->isVisible());
    EXPECT_EQ(made[1]->questions, 1);
    made[1]->pendingAnswer(false);
    // A single outcome, although closeAll ran twice: the call made during the round left no
    // callback behind.
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(made[2]->questions, 0);
    spinMainLoop();
    // Of three documents the first is gone. The second said no and the third was not asked, so
    // both remain.
    ASSERT_EQ(controller.documents().size(), 2u);
    EXPECT_TRUE(made[1]->windowControllers()[0]->window()->isVisible());

    // The next round starts again from the first open document and ends once all went.
    closeAll();
    // The second document's count goes from 1 to 2, and its stored answer now belongs to the new
    // round.
    EXPECT_EQ(made[1]->questions, 2);
    made[1]->pendingAnswer(true);
    // The third document has an answer to give only because the second's yes, one line earlier,
    // put the question to it.
    made[2]->pendingAnswer(true);
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
    spinMainLoop();
    EXPECT_TRUE(controller.documents().empty());
    controller.setDocumentFactory({});
}

}  // namespace
