#include "platform/ui/menu/Menu.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

namespace {

using namespace platform::ui;

TEST(MenuTest, ItemsByTagTitlesActionsAndValidationBeforeShowing) {
    QMenuBar bar;
    QMenu* file = addSubmenu(bar, "File", 1);
    std::vector<int> chosen;
    auto record = [&](QAction& item) { chosen.push_back(item.property("mfpTag").toInt()); };
    addMenuItem(*file, "Import", 11, record);
    QMenu* recent = addSubmenu(*file, "Open Recent", 12);
    addMenuItem(*recent, "First", 121, record);
    addMenuItem(*recent, "Second", 122, record);

    ASSERT_NE(itemWithTag(bar, 122), nullptr);
    EXPECT_EQ(itemWithTag(bar, 122)->text(), "Second");
    EXPECT_EQ(itemWithTag(bar, 12), recent->menuAction());
    EXPECT_EQ(itemWithTag(bar, 99), nullptr);
    EXPECT_TRUE(setTitleOfItemWithTag(bar, 11, "Import CSV…"));
    EXPECT_EQ(itemWithTag(*file, 11)->text(), "Import CSV…");
    EXPECT_FALSE(setTitleOfItemWithTag(bar, 99, "x"));

    itemWithTag(bar, 121)->trigger();
    EXPECT_EQ(chosen, std::vector<int>{121});

    bool allowSecond = false;
    int asked = 0;
    setMenuValidator(*file, [&](QAction& item) {
        ++asked;
        return item.text() != "Second" || allowSecond;
    });
    emit file->aboutToShow();
    emit recent->aboutToShow();
    EXPECT_FALSE(itemWithTag(bar, 122)->isEnabled());
    EXPECT_TRUE(itemWithTag(bar, 121)->isEnabled());
    allowSecond = true;
    // Showing the parent again installs nothing twice: each item is asked once a show.
    emit file->aboutToShow();
    asked = 0;
    emit recent->aboutToShow();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(itemWithTag(bar, 122)->isEnabled());
}

// A submenu that reuses a tag of its parent's items must not shadow the parent's own item.
TEST(MenuTest, OwnItemsAreFoundBeforeThoseOfSubmenus) {
    QMenu list;
    QMenu* sort = addSubmenu(list, "Sort By", 3);
    addMenuItem(*sort, "Name", 1, nullptr);
    addMenuItem(*sort, "Number", 2, nullptr);
    QAction* copy = addMenuItem(list, "Copy", 1, nullptr);
    QAction* paste = addMenuItem(list, "Paste", 2, nullptr);

    EXPECT_EQ(itemWithTag(list, 1), copy);
    EXPECT_EQ(itemWithTag(list, 2), paste);
    EXPECT_TRUE(setTitleOfItemWithTag(list, 2, "Paste Record"));
    EXPECT_EQ(paste->text(), "Paste Record");
    EXPECT_EQ(sort->actions().at(1)->text(), "Number");
}

// A key equivalent runs its item only while the validator takes it, whatever the menu showed
// when it was last open: Qt itself sends no key to an item left disabled.
TEST(MenuTest, KeyEquivalentsAreValidatedWhenPressed) {
    QMainWindow window;
    QMenu* edit = addSubmenu(*window.menuBar(), "Edit", 30);
    int copies = 0;
    QAction* copy = addMenuItem(*edit, "Copy", 4, [&](QAction&) { ++copies; });
    copy->setShortcut(QKeySequence::Copy);
    bool canCopy = false;
    setMenuValidator(*edit, [&](QAction&) { return canCopy; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keySequence(&window, QKeySequence::Copy);
    EXPECT_EQ(copies, 0);
    emit edit->aboutToShow();
    EXPECT_FALSE(copy->isEnabled());
    emit edit->aboutToHide();
    canCopy = true;
    QTest::keySequence(&window, QKeySequence::Copy);
    EXPECT_EQ(copies, 1);
    // An item added after the validator is guarded too.
    QAction* paste = addMenuItem(*edit, "Paste", 5, [&](QAction&) { ++copies; });
    paste->setShortcut(QKeySequence::Paste);
    canCopy = false;
    QTest::keySequence(&window, QKeySequence::Paste);
    EXPECT_EQ(copies, 1);
}

}  // namespace
