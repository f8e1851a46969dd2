#include "platform/ui/menu/Menu.h"

#include <gtest/gtest.h>

#include <QMenuBar>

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

}  // namespace
