/*
 * Checks modal sessions and modal runs against real widgets. One test steps a session by hand
 * until a button or a close ends it; the other records where a window stands while its run is on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/ui/window/Application.h"

namespace {

using platform::ui::Application;

TEST(ModalSessionTest, GoesOnUntilAbortedOrClosed) {
    Application& app = Application::sharedApplication();
    for (const bool byClose : {false, true}) {
        QWidget window;
        auto* cancel = new QPushButton("Cancel", &window);
        QObject::connect(cancel, &QPushButton::clicked, [&app] { app.abortModal(); });
        Application::ModalSession* session = app.beginModalSessionForWindow(window);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(app.modalWindow(), &window);
        EXPECT_TRUE(app.runModalSession(session));
        // A second step still answers true: a session goes on until something ends it, not after
        // one pass.
        EXPECT_TRUE(app.runModalSession(session));
        if (byClose) {
            window.close();
        } else {
            cancel->click();
        }
        EXPECT_FALSE(app.runModalSession(session));
        app.endModalSession(session);
        EXPECT_EQ(app.modalWindow(), nullptr);
        // Ending the session must also give the window back its own modality, since it outlives
        // the session.
        EXPECT_EQ(window.windowModality(), Qt::NonModal);
    }
}

// A window the program never placed opens over the window in front (a plug-in's set-up window
// over the print dialog), not in a corner of the screen; one it placed stays where it was put.
TEST(ModalSessionTest, AnUnplacedWindowOpensCentredOnTheWindowInFront) {
    Application& app = Application::sharedApplication();
    QWidget front;
    front.setGeometry(500, 400, 400, 300);
    front.show();
    // The front window has to be active before the run starts, as the unplaced child is expected
    // to open over it.
    QApplication::setActiveWindow(&front);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    for (const bool placed : {false, true}) {
        QWidget child;
        child.resize(200, 100);
        if (placed) child.move(10, 20);
        QPoint shownAt;
        QTimer::singleShot(0, [&] {
            shownAt = child.geometry().center();
            app.stopModalWithCode(platform::ui::ModalResponseOK);
        });
        app.runModalForWindow(child);
        // A rectangle's centre is rounded down: 200 by 100 at (10, 20) gives (109, 69) against the
        // expected (110, 70), a distance of 2, which is why 2 is allowed.
        const QPoint expected =
            placed ? QPoint(10, 20) + QPoint(100, 50) : front.geometry().center();
        EXPECT_LE((shownAt - expected).manhattanLength(), 2) << placed;
    }
}

}  // namespace
