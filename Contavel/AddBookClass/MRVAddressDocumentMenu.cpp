// The application menu of the document's window and the three application commands the
// document answers itself: About, Preferences and Help.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVApplicationMenu.h"
#include "Contavel/AddBookClass/MRVMainMenuCommands.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
#include "Contavel/AddBookClass/PanelController/MRVAboutPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVPreferencesPanelController.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/window/Application.h"
#include "platform/ui/window/Layout.h"

namespace {

// Looks only at the bar's top-level items. The result is null when no item has the tag and also
// when the item found has no submenu, so callers either test it or pass it to onItem, which
// accepts null.
QMenu* menuWithTag(QMenuBar& bar, int tag) {
    for (QAction* item : bar.actions()) {
        if (platform::ui::tagOf(*item) == tag) return item->menu();
    }
    return nullptr;
}

// Connects the command to the first item of the menu with this tag and stops there. A null menu or
// an absent tag is passed over silently, so a menu built without some item still gets its other
// commands. Tags need to be unique only inside one menu: tag 1 is used in the application, File
// and Help menus alike.
void onItem(QMenu* menu, int tag, std::function<void()> command) {
    if (menu == nullptr) return;
    for (QAction* item : menu->actions()) {
        if (platform::ui::tagOf(*item) != tag) continue;
        // Moving the command out inside a loop works only because the return follows at once. The
        // connection names no receiver object, so it lasts as long as the item, and whatever the
        // command captures has to stay valid for that time.
        QObject::connect(item, &QAction::triggered, [command = std::move(command)] { command(); });
        return;
    }
}

// Quit asks every document, as closing its window does, and ends the program only once all
// have closed; Cancel keeps it.
void quit() {
    platform::ui::DocumentController::sharedDocumentController().closeAllDocumentsWithCompletion(
        [](bool didCloseAll) {
            if (didCloseAll) platform::ui::Application::sharedApplication().terminate();
        });
}

}  // namespace

// Picks the first window controller that is a main window controller and whose window is a
// QMainWindow. The break keeps `main` and `window` from the same controller; without such a pair
// nothing is set up.
void MRVAddressDocument::setupApplicationMenu() {
    MRVMainWindowController* main = nullptr;
    QMainWindow* window = nullptr;
    for (const auto& controller : windowControllers()) {
        main = dynamic_cast<MRVMainWindowController*>(controller.get());
        window = main != nullptr ? dynamic_cast<QMainWindow*>(main->window()) : nullptr;
        if (window != nullptr) break;
    }
    if (window == nullptr) return;
    QMenuBar& bar = *window->menuBar();
    // An empty bar marks the first call for this window. Building and connecting again would
    // attach the commands twice, and one click would then run them twice. The connecting step
    // finds its items by tag, so the menu has to be built before it.
    if (bar.actions().isEmpty()) {
        mrvBuildApplicationMenu(bar);
        connectApplicationMenu(bar, *main);
        validateApplicationMenu(bar);
    }
    // Done on each call that finds a window, so a menu that already exists can be given its titles
    // again without being rebuilt.
    mrvSetApplicationMenuTitles(bar);
}

// The document's commands among the File items, by tag; items whose command is not the
// document's stay enabled by the window layer's own rule.
void MRVAddressDocument::validateApplicationMenu(QMenuBar& bar) {
    const std::pair<int, const char*> actions[] = {
        {1, "reloadFromDevice:"},   {2, "import:"},      {3, "export:"}, {4, "backupDeviceAddrs:"},
        {5, "restoreDeviceAddrs:"}, {7, "saveDocument:"}};
    if (QMenu* file = menuWithTag(bar, 20)) {
        // The validator runs after this function has returned, so the table is captured by copy.
        platform::ui::setMenuValidator(*file, [this, actions](QAction& item) {
            const int tag = platform::ui::tagOf(item);
            for (const auto& [itemTag, action] : actions) {
                // A document that gives no answer for the action leaves the item enabled. Tag 7,
                // for instance, asks about "saveDocument:", while tag 8 matches no row and is
                // enabled without asking.
                if (itemTag == tag) return validateUserInterfaceItem(action).value_or(true);
            }
            return true;
        });
    }
}

// Works by two levels of tags: 10 to 70 choose the top-level menu, the small numbers an item
// inside it. These tags must agree with those given by mrvBuildApplicationMenu and, for File, with
// the table in validateApplicationMenu.
void MRVAddressDocument::connectApplicationMenu(QMenuBar& bar, MRVMainWindowController& main) {
    QMenu* application = menuWithTag(bar, 10);
    onItem(application, 1, [this] { aboutApp(); });
    onItem(application, 2, [this] { preferencesApp(); });
    onItem(application, 3, [] { mrvHideApplication(); });
    onItem(application, 6, [] { quit(); });
    QMenu* file = menuWithTag(bar, 20);
    onItem(file, 1, [this] { reloadFromDevice(); });
    onItem(file, 10, [this] { connectionMethod(); });
    onItem(file, 8, [this] { newMyFaxFile(); });
    onItem(file, 9, [this] { openMyFaxFile(); });
    // Closing the window asks the close question; the program ends with its last window.
    onItem(file, 6, [&main] {
        if (QWidget* window = main.window()) window->close();
    });
    onItem(file, 7, [this] {
        // With no delegate and no selector makeCallback returns null, so the save runs with its
        // usual sheets but reports its outcome to nobody.
        saveDocumentWithDelegate_didSaveSelector_contextInfo(nullptr, nullptr, nullptr);
    });
    onItem(file, 2, [this] { import_(); });
    onItem(file, 3, [this] { export_(); });
    onItem(file, 11, [this] { importDataLDAP(); });
    onItem(file, 4, [this] { backupDeviceAddrs(); });
    onItem(file, 5, [this] { restoreDeviceAddrs(); });
    // These helpers take the menu by reference, so each menu is tested first, which onItem does
    // for itself.
    if (QMenu* edit = menuWithTag(bar, 30)) mrvConnectEditMenu(*edit, *this, main);
    if (QMenu* view = menuWithTag(bar, 40)) mrvConnectViewMenu(*view, main);
    if (QMenu* tool = menuWithTag(bar, 50)) mrvConnectToolMenu(*tool, *this, main);
    if (QMenu* window = menuWithTag(bar, 60)) mrvConnectWindowMenu(*window, main);
    onItem(menuWithTag(bar, 70), 1, [this] { helpApp(); });
    // The e-mail row's menu of the tree carries the document's e-mail settings command too.
    if (QMenu* rows = main.menuForTreeView()) {
        const auto items = rows->actions();
        // The row is found by position, the fourth entry, so the order of the tree's menu matters
        // here. With fewer than four entries, or a fourth without a submenu, onItem gets null and
        // does nothing.
        QMenu* email = items.size() > 3 ? items[3]->menu() : nullptr;
        onItem(email, 4, [this] { editEmailSettings(); });
    }
}

void MRVAddressDocument::aboutApp() { MRVAboutPanelController::aboutPanel().runModal(); }

void MRVAddressDocument::preferencesApp() {
    MRVPreferencesPanelController::preferencesPanel().runModal();
}

void MRVAddressDocument::helpApp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}
