/*
 * Runs real modal panels and alerts, types Escape, Return or Enter into them and checks the code
 * the run ends with. typeWhenShown queues the key before the blocking run starts, so the key
 * arrives inside the run's own event loop. The second test checks that a finished run leaves Qt
 * with no modal window.
 */
#include "platform/ui/window/PanelKeys.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"

namespace {

using namespace platform::ui;

// A record panel's shape: a field with the focus, Cancel, and OK as the default button.
struct Panel {
    // Declared first: the controls below are children of it, so it has to exist before them, and
    // its destructor deletes them.
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QPushButton* cancel = new QPushButton("Cancel", &window);
    QPushButton* ok = new QPushButton("OK", &window);

    Panel() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addWidget(cancel);
        column->addWidget(ok);
        ok->setDefault(true);
        auto& app = Application::sharedApplication();
        QObject::connect(cancel, &QPushButton::clicked,
                         [&app] { app.stopModalWithCode(ModalResponseCancel); });
        QObject::connect(ok, &QPushButton::clicked,
                         [&app] { app.stopModalWithCode(ModalResponseOK); });
    }
};

// Types the key into whatever has the focus once the run has begun.
void typeWhenShown(Qt::Key key) {
    // A zero timer fires once an event loop runs, and here that is the loop of the run the caller
    // starts next. With no focus widget the key goes to the modal window itself.
    QTimer::singleShot(0, [key] {
        QWidget* focus = QApplication::focusWidget();
        QWidget* modal = Application::sharedApplication().modalWindow();
        QTest::keyClick(focus != nullptr ? focus : modal, key);
    });
}

TEST(PanelKeysTest, EscapeCancelsAndReturnConfirmsPanelsAndAlerts) {
    const struct {
        Qt::Key key;
        ModalResponse panel;
        ModalResponse alert;
    } cases[] = {{Qt::Key_Escape, ModalResponseCancel, AlertSecondButtonReturn},
                 {Qt::Key_Return, ModalResponseOK, AlertFirstButtonReturn},
                 {Qt::Key_Enter, ModalResponseOK, AlertFirstButtonReturn}};
    for (const auto& c : cases) {
        Panel panel;
        panel.field->setFocus();
        typeWhenShown(c.key);
        EXPECT_EQ(Application::sharedApplication().runModalForWindow(panel.window), c.panel)
            << c.key;

        // An alert answers by the order its buttons were added: Discard is first and Cancel
        // second, so Escape gives AlertSecondButtonReturn.
        Alert alert;
        alert.setMessageText("Discard the record?");
        alert.addButtonWithTitle("Discard");
        alert.addButtonWithTitle("Cancel");
        typeWhenShown(c.key);
        EXPECT_EQ(alert.runModal(), c.alert) << c.key;
    }
}

// Qt keeps a window on its modal stack unless it hides while still modal: every other window
// would stay blocked after the run.
TEST(PanelKeysTest, AFinishedRunLeavesNoWindowModal) {
    Panel panel;
    typeWhenShown(Qt::Key_Return);
    ASSERT_EQ(Application::sharedApplication().runModalForWindow(panel.window), ModalResponseOK);
    EXPECT_TRUE(panel.window.isVisible());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // No button is added here, and Escape still has to end the run, with the first button's code.
    Alert alert;
    alert.setMessageText("Too long");
    typeWhenShown(Qt::Key_Escape);
    EXPECT_EQ(alert.runModal(), AlertFirstButtonReturn);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

}  // namespace
