// The menu bar's titles with an empty "UI" table: every item shows its fallback text; the
// import and export accessories follow the connection state.
#include "Contavel/AddBookClass/MRVApplicationMenu.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/window/Layout.h"

namespace {

QAction* direct(const QWidget& menu, int tag) {
    for (QAction* item : menu.actions()) {
        if (platform::ui::tagOf(*item) == tag) return item;
    }
    return nullptr;
}

std::string title(const QWidget& bar, std::vector<int> path) {
    const QWidget* menu = &bar;
    QAction* item = nullptr;
    for (int tag : path) {
        if (menu == nullptr) return "<no menu>";
        item = direct(*menu, tag);
        if (item == nullptr) return "<no item>";
        menu = item->menu();
    }
    return item->text().toStdString();
}

TEST(ApplicationMenu, EmptyUITableGivesEveryFallback) {
    platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", "/nonexistent"});
    QMenuBar bar;
    mrvBuildApplicationMenu(bar);
    mrvSetApplicationMenuTitles(bar);
    const struct {
        std::vector<int> path;
        const char* text;
    } cases[] = {
        {{10}, "Contavel"},  // the bundle's name, when it has one
        {{10, 1}, "About Contavel"},
        {{10, 3}, "Hide Contavel"},
        {{10, 4}, "<no item>"},  // Hide Others and Show All act on other programs
        {{10, 5}, "<no item>"},
        {{10, 2}, "Environmental Settings..."},
        {{10, 6}, "Quit Contavel"},
        {{20}, "File"},
        {{20, 1}, "Check for Updated Information"},
        {{20, 10}, "Change Device to Connect..."},
        {{20, 8}, "New PC Fax Address Book File..."},
        {{20, 7}, "Save"},
        {{30, 7}, "Select All"},
        {{40, 3}, "Columns"},
        {{40, 3, 2}, "ID"},
        {{40, 4, 0}, "Type"},
        {{40, 4, 17}, "Favorite"},
        {{40, 4, 15}, "Note"},
        {{50, 1}, "New (Printer Address Book)"},
        {{50, 2}, "New (PC Fax Address Book)"},
        {{50, 4}, "Email Message Settings..."},
        {{60, 3}, "Bring All to Front:"},
        {{70}, "Help"},
        {{70, 1}, "Contavel Help"},
    };
    for (const auto& c : cases) EXPECT_EQ(title(bar, c.path), c.text);
    // The Columns menu lists only the columns that can be hidden; Sort keeps the table's order.
    EXPECT_EQ(title(bar, {40, 3, 0}), "<no item>");
    QMenu* sort = direct(*direct(bar, 40)->menu(), 4)->menu();
    ASSERT_EQ(sort->actions().size(), 18);
    EXPECT_EQ(platform::ui::tagOf(*sort->actions()[4]), 18);
    EXPECT_EQ(direct(bar, 20)->menu()->title().toStdString(), "File");
    // Tool's "New" items are submenus for the main window to fill.
    EXPECT_NE(direct(*direct(bar, 50)->menu(), 1)->menu(), nullptr);
    EXPECT_NE(direct(*direct(bar, 50)->menu(), 2)->menu(), nullptr);
}

// The platform's standard keys stand on their items; the Columns and Sort items can carry a
// check mark.
TEST(ApplicationMenu, StandardKeysAndCheckableColumnItems) {
    QMenuBar bar;
    mrvBuildApplicationMenu(bar);
    const struct {
        int menu, item;
        QKeySequence::StandardKey key;
    } keys[] = {{10, 6, QKeySequence::Quit},     {20, 8, QKeySequence::New},
                {20, 6, QKeySequence::Close},    {20, 7, QKeySequence::Save},
                {30, 1, QKeySequence::Undo},     {30, 2, QKeySequence::Redo},
                {30, 3, QKeySequence::Cut},      {30, 4, QKeySequence::Copy},
                {30, 5, QKeySequence::Paste},    {30, 6, QKeySequence::Delete},
                {30, 7, QKeySequence::SelectAll}};
    EXPECT_FALSE(direct(*direct(bar, 30)->menu(), 4)->shortcut().isEmpty());
    for (const auto& k : keys) {
        QAction* item = direct(*direct(bar, k.menu)->menu(), k.item);
        // What the keys are is the platform's (offscreen: Windows' scheme, where Quit has none).
        EXPECT_EQ(item->shortcuts(), QKeySequence::keyBindings(k.key)) << k.menu << "/" << k.item;
    }
    QMenu* view = direct(bar, 40)->menu();
    for (int submenu : {3, 4}) {
        for (QAction* item : direct(*view, submenu)->menu()->actions()) {
            EXPECT_TRUE(item->isCheckable()) << submenu << "/" << item->text().toStdString();
        }
    }
}

// Offline the import and export accessories offer only the PC-fax book, selected; with device
// data shown every cell is offered and the first is selected. Each view holds its own chooser.
TEST(ApplicationMenu, ImportAndExportAccessoriesFollowTheDeviceData) {
    platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", "/nonexistent"});
    MRVAddressDocument document;
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "device data shown" : "offline");
        document.setDeviceDataShowing(shown);
        document.setupControlTitles();
        const struct {
            QWidget* view;
            const char* label;
            const char* name;
        } views[] = {{document.importAccessory(), "importLabel", "importToMatrix"},
                     {document.exportAccessory(), "exportLabel", "exportFromMatrix"}};
        for (const auto& [accessory, label, name] : views) {
            ASSERT_NE(accessory, nullptr) << name;
            ASSERT_NE(accessory->findChild<QLabel*>(label), nullptr) << label;
            EXPECT_EQ(accessory->findChild<QLabel*>(label)->text().toStdString(),
                      "Select a Destination");
            auto* matrix = accessory->findChild<platform::ui::Matrix*>(name);
            ASSERT_NE(matrix, nullptr) << name;
            const auto cells = matrix->findChildren<QRadioButton*>();
            ASSERT_EQ(cells.size(), 3) << name;
            const char* titles[] = {"Fax", "Email", "PC Fax Address Book"};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(cells[i]->text().toStdString(), titles[i]) << name;
                EXPECT_EQ(cells[i]->isEnabled(), shown || i == 2) << name << " cell " << i;
            }
            EXPECT_EQ(matrix->selectedTag(), shown ? 0 : 2) << name;
            for (const char* other : {"importToMatrix", "exportFromMatrix"}) {
                if (std::string(other) != name) {
                    EXPECT_EQ(accessory->findChild<QWidget*>(other), nullptr) << name;
                }
            }
        }
    }
}

}  // namespace
