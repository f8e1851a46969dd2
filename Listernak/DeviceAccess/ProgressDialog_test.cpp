/*
 * Drives the real progress window through one whole session under a fixed clock: a poll before the
 * start, progress, Cancel and the end. The clock moves only where the test sets it, so the times
 * shown and returned are exact. The window is found by its title among the visible top-level
 * widgets, which is also how its closing is checked.
 */
#include "Listernak/DeviceAccess/ProgressDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "platform/clock/Clock.h"

namespace {

void LoadBundle() { ASSERT_TRUE(lstktest::LoadLibraryBundle()); }

QWidget* WindowTitled(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == title && widget->isVisible()) return widget;
    }
    return nullptr;
}

QStringList Labels(QWidget* window) {
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(ProgressDialogTest, PercentRemainingTimeAndCancel) {
    LoadBundle();
    platform::FixedClock clock({1000, 0});
    platform::setClockForTesting(&clock);
    const std::unique_ptr<Lstk::ProgressDialog> dialog(Lstk::ProgressDialog::Create("Reading"));
    EXPECT_FALSE(dialog->IsCanceled(5));  // not running yet
    dialog->BeginModal(true);
    QWidget* window = WindowTitled("Address Book");
    ASSERT_NE(window, nullptr);

    // Half a second at 5 percent meets neither the one-second nor the ten-percent condition, so
    // the remaining-time label stays empty.
    clock.set({1000, 500});
    EXPECT_FALSE(dialog->IsCanceled(5));
    EXPECT_EQ(Labels(window), (QStringList{"Reading", "5%", ""}));
    clock.set({1010, 0});
    EXPECT_FALSE(dialog->IsCanceled(5));
    EXPECT_EQ(Labels(window), (QStringList{"Reading", "5%", "About 190 seconds remaining"}));

    EXPECT_EQ(dialog->TimeIntervalSinceCanceled(), 0);
    window->findChild<QPushButton*>("cancel")->click();
    EXPECT_TRUE(dialog->IsCanceled());
    EXPECT_EQ(Labels(window).at(0), "Cancelling...");
    // Cancel was clicked at 1010, so at 1013 the interval is 3 seconds.
    clock.set({1013, 0});
    EXPECT_DOUBLE_EQ(dialog->TimeIntervalSinceCanceled(), 3);

    dialog->EndModal();
    EXPECT_EQ(WindowTitled("Address Book"), nullptr);
    EXPECT_FALSE(dialog->IsCanceled(50));
    platform::setClockForTesting(nullptr);
}

}  // namespace
