// The application menu of the document's window and the three application commands the
// document answers itself: About, Preferences and Help.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVApplicationMenu.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
#include "Contavel/AddBookClass/PanelController/MRVAboutPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVPreferencesPanelController.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/window/Application.h"
#include "platform/ui/window/Layout.h"

namespace {

QMenu* menuWithTag(QMenuBar& bar, int tag) {
    for (QAction* item : bar.actions()) {
        if (platform::ui::tagOf(*item) == tag) return item->menu();
    }
    return nullptr;
}

void onItem(QMenu* menu, int tag, std::function<void()> command) {
    if (menu == nullptr) return;
    for (QAction* item : menu->actions()) {
        if (platform::ui::tagOf(*item) != tag) continue;
        QObject::connect(item, &QAction::triggered, [command = std::move(command)] { command(); });
        return;
    }
}

void onEachColumn(QMenu* view, int submenuTag, std::function<void(int)> command) {
    if (view == nullptr) return;
    for (QAction* entry : view->actions()) {
        if (platform::ui::tagOf(*entry) != submenuTag || entry->menu() == nullptr) continue;
        for (QAction* item : entry->menu()->actions()) {
            const int tag = platform::ui::tagOf(*item);
            QObject::connect(item, &QAction::triggered, [command, tag] { command(tag); });
        }
    }
}

}  // namespace

void MRVAddressDocument::setupApplicationMenu() {
    QMainWindow* main = nullptr;
    for (const auto& controller : windowControllers()) {
        main = dynamic_cast<QMainWindow*>(controller->window());
        if (main != nullptr) break;
    }
    if (main == nullptr) return;
    QMenuBar& bar = *main->menuBar();
    if (bar.actions().isEmpty()) {
        mrvBuildApplicationMenu(bar);
        connectApplicationMenu(bar);
        validateApplicationMenu(bar);
    }
    mrvSetApplicationMenuTitles(bar);
}

// The document's commands among the File and Tool items, by tag; items whose command is not
// the document's stay enabled by the window layer's own rule.
void MRVAddressDocument::validateApplicationMenu(QMenuBar& bar) {
    const auto validator = [this](std::vector<std::pair<int, const char*>> actions) {
        return [this, actions = std::move(actions)](QAction& item) {
            const int tag = platform::ui::tagOf(item);
            for (const auto& [itemTag, action] : actions) {
                if (itemTag == tag) return validateUserInterfaceItem(action).value_or(true);
            }
            return true;
        };
    };
    if (QMenu* file = menuWithTag(bar, 20)) {
        platform::ui::setMenuValidator(*file, validator({{1, "reloadFromDevice:"},
                                                         {2, "import:"},
                                                         {3, "export:"},
                                                         {4, "backupDeviceAddrs:"},
                                                         {5, "restoreDeviceAddrs:"},
                                                         {7, "saveDocument:"}}));
    }
    if (QMenu* tool = menuWithTag(bar, 50)) {
        platform::ui::setMenuValidator(*tool, validator({{4, "editEmailSettings:"}}));
    }
}

void MRVAddressDocument::connectApplicationMenu(QMenuBar& bar) {
    QMenu* application = menuWithTag(bar, 10);
    onItem(application, 1, [this] { aboutApp(); });
    onItem(application, 2, [this] { preferencesApp(); });
    onItem(application, 6, [] { platform::ui::Application::sharedApplication().terminate(); });
    QMenu* file = menuWithTag(bar, 20);
    onItem(file, 1, [this] { reloadFromDevice(); });
    onItem(file, 10, [this] { connectionMethod(); });
    onItem(file, 8, [this] { newMyFaxFile(); });
    onItem(file, 9, [this] { openMyFaxFile(); });
    onItem(file, 7, [this] {
        saveDocumentWithDelegate_didSaveSelector_contextInfo(nullptr, nullptr, nullptr);
    });
    onItem(file, 2, [this] { import_(); });
    onItem(file, 3, [this] { export_(); });
    onItem(file, 11, [this] { importDataLDAP(); });
    onItem(file, 4, [this] { backupDeviceAddrs(); });
    onItem(file, 5, [this] { restoreDeviceAddrs(); });
    QMenu* edit = menuWithTag(bar, 30);
    onItem(edit, 1, [this] { undoManager().undo(); });
    onItem(edit, 2, [this] { undoManager().redo(); });
    QMenu* view = menuWithTag(bar, 40);
    onEachColumn(view, 3, [this](int tag) {
        forEachMainWindow([tag](MRVMainWindowController& w) { w.toggleColumnByTag(tag); });
    });
    onEachColumn(view, 4, [this](int tag) {
        forEachMainWindow([tag](MRVMainWindowController& w) { w.sortByTag(tag); });
    });
    onItem(menuWithTag(bar, 50), 4, [this] { editEmailSettings(); });
    onItem(menuWithTag(bar, 70), 1, [this] { helpApp(); });
}

void MRVAddressDocument::aboutApp() { MRVAboutPanelController::aboutPanel().runModal(); }

void MRVAddressDocument::preferencesApp() {
    MRVPreferencesPanelController::preferencesPanel().runModal();
}

void MRVAddressDocument::helpApp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}
