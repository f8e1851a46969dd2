#include <gtest/gtest.h>

#include <QPushButton>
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
        EXPECT_TRUE(app.runModalSession(session));
        if (byClose) {
            window.close();
        } else {
            cancel->click();
        }
        EXPECT_FALSE(app.runModalSession(session));
        app.endModalSession(session);
        EXPECT_EQ(app.modalWindow(), nullptr);
        EXPECT_EQ(window.windowModality(), Qt::NonModal);
    }
}

}  // namespace
