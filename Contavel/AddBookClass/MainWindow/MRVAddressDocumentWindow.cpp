// The document's main window: made for the document, given its menu bar (titled from the
// string table "UI", its items wired to the document's and the window's commands) and shown.
// This side builds on the document; the document tells the window what changed only through
// MRVAddressDocumentView.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVApplicationMenu.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainMenuCommands.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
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

// Quit asks every document, as closing its window does, and ends the program only once all
// have closed; Cancel keeps it.
void quit() {
    platform::ui::DocumentController::sharedDocumentController().closeAllDocumentsWithCompletion(
        [](bool didCloseAll) {
            if (didCloseAll) platform::ui::Application::sharedApplication().terminate();
        });
}

// The document's commands among the File items, by tag; items whose command is not the
// document's stay enabled by the window layer's own rule.
void validateApplicationMenu(QMenuBar& bar, MRVAddressDocument& document) {
    const std::pair<int, const char*> actions[] = {
        {1, "reloadFromDevice:"},   {2, "import:"},      {3, "export:"}, {4, "backupDeviceAddrs:"},
        {5, "restoreDeviceAddrs:"}, {7, "saveDocument:"}};
    if (QMenu* file = menuWithTag(bar, 20)) {
        platform::ui::setMenuValidator(*file, [&document, actions](QAction& item) {
            const int tag = platform::ui::tagOf(item);
            for (const auto& [itemTag, action] : actions) {
                if (itemTag == tag)
                    return document.validateUserInterfaceItem(action).value_or(true);
            }
            return true;
        });
    }
}

void connectApplicationMenu(QMenuBar& bar, MRVAddressDocument& document,
                            MRVMainWindowController& main) {
    QMenu* application = menuWithTag(bar, 10);
    onItem(application, 1, [&document] { document.aboutApp(); });
    onItem(application, 2, [&document] { document.preferencesApp(); });
    onItem(application, 3, [] { mrvHideApplication(); });
    onItem(application, 6, [] { quit(); });
    QMenu* file = menuWithTag(bar, 20);
    onItem(file, 1, [&document] { document.reloadFromDevice(); });
    onItem(file, 10, [&document] { document.connectionMethod(); });
    onItem(file, 8, [&document] { document.newMyFaxFile(); });
    onItem(file, 9, [&document] { document.openMyFaxFile(); });
    // Closing the window asks the close question; the program ends with its last window.
    onItem(file, 6, [&main] {
        if (QWidget* window = main.window()) window->close();
    });
    onItem(file, 7, [&document] {
        document.saveDocumentWithDelegate_didSaveSelector_contextInfo(nullptr, nullptr, nullptr);
    });
    onItem(file, 2, [&document] { document.import_(); });
    onItem(file, 3, [&document] { document.export_(); });
    onItem(file, 11, [&document] { document.importDataLDAP(); });
    onItem(file, 4, [&document] { document.backupDeviceAddrs(); });
    onItem(file, 5, [&document] { document.restoreDeviceAddrs(); });
    if (QMenu* edit = menuWithTag(bar, 30)) mrvConnectEditMenu(*edit, document, main);
    if (QMenu* view = menuWithTag(bar, 40)) mrvConnectViewMenu(*view, main);
    if (QMenu* tool = menuWithTag(bar, 50)) mrvConnectToolMenu(*tool, document, main);
    if (QMenu* window = menuWithTag(bar, 60)) mrvConnectWindowMenu(*window, main);
    onItem(menuWithTag(bar, 70), 1, [&document] { document.helpApp(); });
    // The e-mail row's menu of the tree carries the document's e-mail settings command too.
    if (QMenu* rows = main.menuForTreeView()) {
        const auto items = rows->actions();
        QMenu* email = items.size() > 3 ? items[3]->menu() : nullptr;
        onItem(email, 4, [&document] { document.editEmailSettings(); });
    }
}

// The menu bar of the document's first main window: built and wired once, titled each time.
void setupApplicationMenu(MRVAddressDocument& document) {
    MRVMainWindowController* main = nullptr;
    QMainWindow* window = nullptr;
    for (const auto& controller : document.windowControllers()) {
        main = dynamic_cast<MRVMainWindowController*>(controller.get());
        window = main != nullptr ? dynamic_cast<QMainWindow*>(main->window()) : nullptr;
        if (window != nullptr) break;
    }
    if (window == nullptr) return;
    QMenuBar& bar = *window->menuBar();
    if (bar.actions().isEmpty()) {
        mrvBuildApplicationMenu(bar);
        connectApplicationMenu(bar, document, *main);
        validateApplicationMenu(bar, document);
    }
    mrvSetApplicationMenuTitles(bar);
}

}  // namespace

void MRVAddressDocument::makeWindowControllers() {
    if (auto controller = MRVMainWindowController::init(this, &undoManager())) {
        addWindowController(std::move(controller));
    }
}

void MRVAddressDocument::showWindows() {
    Document::showWindows();
    setupApplicationMenu(*this);
    setupDocumentAfterShowing();
    if (undoManager().isUndoRegistrationEnabled()) undoManager().removeAllActions();
    setFirstDocumentOpened(true);
    if (isDeviceDataShow()) showRetrievalSuccessSheet();
}
