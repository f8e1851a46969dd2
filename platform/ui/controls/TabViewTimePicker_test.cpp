// A tab view's delegate asked before a tab is selected, by code and by a click; a time picker
// that keeps the day and takes the typed hours and minutes in local time.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <cstdlib>
#include <ctime>

#include "platform/ui/controls/SearchField.h"
#include "platform/ui/controls/TabView.h"
#include "platform/ui/controls/TimePicker.h"

namespace platform::ui {
namespace {

// Records the calls in order, with a switchable answer, so the test can tell being asked from
// being told.
struct Delegate : TabViewDelegate {
    bool allow = true;
    std::vector<int> asked, willSelect;
    bool tabView_shouldSelectTabViewItem(TabView&, int index) override {
        asked.push_back(index);
        return allow;
    }
    void tabView_willSelectTabViewItem(TabView& tabs, int index) override {
        EXPECT_NE(tabs.currentIndex(), index);  // told before the change
        willSelect.push_back(index);
    }
};

TEST(TabView, TheDelegateDecidesAndIsToldBeforeTheChange) {
    TabView tabs;
    // The first tab added becomes current, so the test starts at index 0.
    tabs.addTabViewItem("pc", "PC", new QWidget);
    tabs.addTabViewItem("device", "Device", new QWidget);
    tabs.resize(300, 200);
    tabs.show();
    Delegate delegate;
    tabs.setDelegate(&delegate);
    tabs.selectTabViewItemAtIndex(0);  // already selected: nothing asked
    EXPECT_TRUE(delegate.asked.empty());
    delegate.allow = false;
    // A real press on the second tab goes through the event filter; with allow false the current
    // tab must stay as it is.
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(1).center());
    EXPECT_EQ(tabs.currentIndex(), 0);
    delegate.allow = true;
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(1).center());
    EXPECT_EQ(tabs.selectedTabViewItemIdentifier(), "device");
    EXPECT_TRUE(tabs.selectTabViewItemWithIdentifier("pc"));
    // Asked for the refused click on 1, the allowed click on 1 and the selection of "pc" at 0. The
    // refused click is missing from willSelect.
    EXPECT_EQ(delegate.asked, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(delegate.willSelect, (std::vector<int>{1, 0}));
}

TEST(TimePicker, TakesHoursAndMinutesIntoTheKeptDayInLocalTime) {
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    TimePicker picker;
    EXPECT_EQ(picker.displayFormat().toStdString(), "HH:mm");
    int actions = 0;
    picker.setAction([&](TimePicker&) { ++actions; });
    // 86400 * 100 is midnight UTC, which is 09:00 at Tokyo's nine hours ahead.
    picker.setDateValue(86400 * 100);  // 09:00 in Tokyo
    EXPECT_EQ(picker.time(), QTime(9, 0));
    // Showing a value from code must not count as the user's choice.
    EXPECT_EQ(actions, 0);
    // setTime on the base class emits timeChanged just as typing does, so it stands in for the
    // user here.
    picker.setTime(QTime(23, 5));
    EXPECT_EQ(actions, 1);
    // From 09:00 to 23:05 on the same local day is 14 hours and 5 minutes.
    EXPECT_EQ(picker.dateValue(), 86400 * 100 + 14 * 3600 + 5 * 60);
    ::unsetenv("TZ");
    ::tzset();
}

TEST(SearchField, SendsTypedTextButNotTextShownFromCode) {
    SearchField field;
    std::vector<std::string> sent;
    field.setAction([&](const std::string& text) { sent.push_back(text); });
    field.setStringValue("quiet");
    QTest::keyClicks(&field, "an");
    // Each key sends the whole text so far; "quiet" alone is absent because it was set from code.
    EXPECT_EQ(sent, (std::vector<std::string>{"quieta", "quietan"}));
}

}  // namespace
}  // namespace platform::ui
