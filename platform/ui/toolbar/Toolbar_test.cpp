/*
 * Runs a Toolbar on a real QMainWindow with a small delegate that records presses and removals.
 * One test covers filling, inserting, removing and replacing items; the other customises a
 * toolbar, then builds a second one with the same identifier and store to see the choice return.
 * The fixture points XDG_DATA_HOME at a fresh folder for each test and deletes it afterwards.
 */
#include "platform/ui/toolbar/Toolbar.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QToolBar>
#include <filesystem>

#include "platform/ui/testing/ScriptedUser.h"

namespace {

using namespace platform::ui;
using platform::defaults::UserDefaults;

// Has to outlive the toolbar, which doesn't own its delegate, and the item actions, which capture
// this.
struct Items final : ToolbarDelegate {
    std::vector<std::string> actions;
    std::vector<std::string> removed;
    std::unique_ptr<ToolbarItem> toolbar_itemForItemIdentifier_willBeInsertedIntoToolbar(
        Toolbar&, const std::string& identifier, bool) override {
        if (identifier == "missing") return nullptr;
        auto item = std::make_unique<ToolbarItem>(identifier);
        item->label = "Label " + identifier;
        if (identifier == "search") {
            // Made without a parent; the toolbar takes it over on insertion.
            item->view = new QLineEdit();
            item->minSize = QSize(80, 22);
            item->maxSize = QSize(256, 22);
        } else {
            item->action = [this](ToolbarItem& it) { actions.push_back(it.itemIdentifier()); };
        }
        return item;
    }
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override {
        return {"new", Toolbar::kFlexibleSpaceItemIdentifier, "search"};
    }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override {
        // "missing" is allowed but makes no item, so it passes the filter and is turned down only
        // when the item is asked for.
        return {"new", "delete", "search", "missing", Toolbar::kFlexibleSpaceItemIdentifier};
    }
    void toolbarDidRemoveItem(Toolbar&, ToolbarItem& item) override {
        removed.push_back(item.itemIdentifier());
    }
};

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/toolbar-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(folder_);
    }
    std::string folder_;
};

TEST_F(ToolbarTest, ItemsFromIdentifiersWithActionsViewsAndAllowedSet) {
    QMainWindow window;
    Items items;
    Toolbar toolbar("MainWindow", window);
    toolbar.setDelegate(&items);
    using Ids = std::vector<std::string>;
    EXPECT_EQ(toolbar.itemIdentifiers(),
              (Ids{"new", Toolbar::kFlexibleSpaceItemIdentifier, "search"}));
    auto* search = toolbar.itemWithIdentifier("search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->view->maximumSize(), QSize(256, 22));
    EXPECT_EQ(search->view->parentWidget(), &toolbar.qToolBar());

    toolbar.qToolBar().actions().front()->trigger();
    EXPECT_EQ(items.actions, Ids{"new"});

    EXPECT_FALSE(toolbar.insertItemWithItemIdentifier_atIndex("missing", 0));
    // Only three items are present, so 9 is out of range although "delete" itself is allowed.
    EXPECT_FALSE(toolbar.insertItemWithItemIdentifier_atIndex("delete", 9));
    EXPECT_TRUE(toolbar.insertItemWithItemIdentifier_atIndex("delete", 1));
    EXPECT_EQ(toolbar.itemIdentifiers()[1], "delete");
    // The list is now "new", "delete", the flexible space, "search", so index 3 is the search
    // field.
    EXPECT_TRUE(toolbar.removeItemAtIndex(3));
    EXPECT_EQ(items.removed, Ids{"search"});
    // Replacing the items reports each old one as removed too, which is why the removed list is
    // compared before this call.
    toolbar.setItemIdentifiers({"search", "unknown", "new"});
    EXPECT_EQ(toolbar.itemIdentifiers(), (Ids{"search", "new"}));

    window.show();
    toolbar.setVisible(false);
    EXPECT_FALSE(toolbar.isVisible());
    toolbar.setVisible(true);
    EXPECT_TRUE(toolbar.isVisible());
}

TEST_F(ToolbarTest, CustomisedConfigurationIsSavedAndComesBack) {
    UserDefaults store("org.example.toolbar");
    Items items;
    {
        QMainWindow window;
        Toolbar toolbar("Customised", window);
        // Set before the delegate so that the saved list is looked for; none exists yet, and the
        // defaults are used.
        toolbar.setAutosavesConfiguration(true, store);
        toolbar.setAllowsUserCustomization(true);
        toolbar.setDelegate(&items);
        platform::ui::testing::ScriptedUser user;
        // The answer is queued first because runCustomizationPalette doesn't return until its
        // modal run ends.
        user.answerNextModalRun(ModalResponseOK, [](QWidget& palette) {
            palette.findChild<QCheckBox*>("search")->setChecked(false);
            palette.findChild<QCheckBox*>("delete")->setChecked(true);
        });
        toolbar.runCustomizationPalette();
        EXPECT_EQ(user.modalRuns(), 1u);
        EXPECT_EQ(
            toolbar.itemIdentifiers(),
            (std::vector<std::string>{"new", "delete", Toolbar::kFlexibleSpaceItemIdentifier}));
    }
    QMainWindow window;
    Toolbar again("Customised", window);
    again.setAutosavesConfiguration(true, store);
    again.setDelegate(&items);
    // The defaults would have brought "search" back and left out "delete", so this list can only
    // come from the store.
    EXPECT_EQ(again.itemIdentifiers(),
              (std::vector<std::string>{"new", "delete", Toolbar::kFlexibleSpaceItemIdentifier}));
}

}  // namespace
