/*
 * Builds sample windows and lists them by name in one table of scenes. Modal scenes queue their
 * own end and then start a blocking run. Most others go through present, which draws the window
 * and then closes it or moves it to a list of kept objects. That list also holds the data sources,
 * delegates and formatters that widgets use through plain pointers. It is emptied from the back,
 * so whatever a window depends on must be added before the window.
 */
#include "GalleryScenes.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "GalleryData.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/SplitView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/toolbar/Toolbar.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/SavePanel.h"

namespace gallery {

using namespace platform::ui;

namespace {

// Windows left open for a script; the program closes them before the application goes.
std::vector<std::shared_ptr<void>>& keptObjects() {
    // A static inside the function is made on first use and shared by all scenes.
    static std::vector<std::shared_ptr<void>> kept;
    return kept;
}

// Takes over the caller's reference: a window that does not stay is closed here and released on
// return, unless the caller still holds it.
void present(std::shared_ptr<QWidget> window, bool stay) {
    window->show();
    // Lets the window be drawn before it may be closed again.
    QApplication::processEvents();
    if (stay) {
        keptObjects().push_back(std::move(window));
    } else {
        window->close();
    }
}

// A modal run that ends by itself once its window has been drawn.
void endModalRunSoon(ModalResponse code) {
    // Must be called before the run starts, since the run blocks; the timer then fires from within
    // its event loop.
    QTimer::singleShot(0, [code] { Application::sharedApplication().stopModalWithCode(code); });
}

// The order of the buttons fixes their return codes: "Cancel" is added second, so it answers with
// AlertSecondButtonReturn.
std::unique_ptr<Alert> saveAlert() {
    auto alert = std::make_unique<Alert>();
    alert->setMessageText("Do you want to save the changes to the address book?");
    alert->setInformativeText("Changes you do not save are lost.");
    alert->addButtonWithTitle("Save All");
    alert->addButtonWithTitle("Cancel");
    alert->addButtonWithTitle("Don't Save");
    return alert;
}

void showAlert(bool) {
    // Ends the run as if "Cancel" had been chosen.
    endModalRunSoon(AlertSecondButtonReturn);
    saveAlert()->runModal();
}

// Unlike the alert scene, this one starts no blocking run: the sheet is begun, drawn once, and the
// window under it closed.
void showSheet(bool) {
    auto window = std::make_shared<QWidget>();
    window->setWindowTitle("Address Book");
    window->resize(520, 320);
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(new QLabel("The document window under its sheet", window.get()));
    window->show();
    // Declared after the window, so the alert is destroyed before the window it was attached to.
    auto alert = saveAlert();
    alert->beginSheetModalForWindow(*window, [](ModalResponse) {});
    QApplication::processEvents();
    window->close();
}

void showOpenPanel(bool) {
    auto panel = OpenPanel::openPanel();
    panel->setTitle("Import");
    panel->setPrompt("Import");
    panel->setAllowedFileTypes({"csv", "pxd"});
    panel->setDirectory("/");
    // Ends as a cancel, so the scene never has a chosen file to deal with.
    endModalRunSoon(ModalResponseCancel);
    panel->runModal();
}

// The table gets plain pointers to the records, and the window does not keep the shared pointer.
// The caller must hold the records for as long as the window lives.
std::shared_ptr<QWidget> tableWindow(std::shared_ptr<SampleRecords> records) {
    auto window = std::make_shared<QWidget>();
    window->setWindowTitle("Records");
    window->resize(460, 220);
    auto* table = new TableView(window.get());
    table->setObjectName("listView");
    table->setDataSource(records.get());
    table->setDelegate(records.get());
    // The identifiers are those SampleRecords tells apart, and the sort keys are the ones its sort
    // understands.
    table->addTableColumn({"numberString", "ID", 60, SortDescriptor{"numberString", true}});
    table->addTableColumn({"name", "Register / Group", 180, SortDescriptor{"name", true}});
    // No sort descriptor here: SampleRecords would order an unknown key by number, not by phone
    // number.
    table->addTableColumn({"faxNumber", "Phone Number", 160, std::nullopt});
    // Shows the table with a sort already chosen, going through the same path as a click by the
    // user.
    table->clickHeaderOfColumn(1);
    (new QVBoxLayout(window.get()))->addWidget(table);
    return window;
}

void showTable(bool stay) {
    auto records = std::make_shared<SampleRecords>();
    // Added before present adds the window, so the records are released after it.
    keptObjects().push_back(records);
    present(tableWindow(records), stay);
}

// The outline belongs to its parent widget, but the tree stays the caller's and must outlive it.
OutlineView* makeOutline(QWidget* parent, SampleTree& tree) {
    auto* outline = new OutlineView(parent);
    outline->setObjectName("treeView");
    outline->setDataSource(&tree);
    outline->addTableColumn({"label", "Address Book", 200, std::nullopt});
    // Needs the data source set above. With the children expanded too, all six items are visible:
    // "All Addresses", "Device", its three kinds, and "PC-Fax".
    outline->expandItem_expandChildren(&tree.top(), true);
    // Rows count from 0, so row 1 is "Device", just below "All Addresses".
    outline->selectRowIndexes_byExtendingSelection({1}, false);
    return outline;
}

void showOutline(bool stay) {
    auto tree = std::make_shared<SampleTree>();
    // The outline's items point into this tree, so it goes on the list ahead of the window.
    keptObjects().push_back(tree);
    auto window = std::make_shared<QWidget>();
    window->setWindowTitle("Address Book Kinds");
    window->resize(260, 260);
    (new QVBoxLayout(window.get()))->addWidget(makeOutline(window.get(), *tree));
    present(window, stay);
}

// Makes the toolbar's items on request, from the identifiers it lists itself. The toolbar is given
// a plain pointer to it.
class MainToolbarItems final : public ToolbarDelegate {
public:
    std::unique_ptr<ToolbarItem> toolbar_itemForItemIdentifier_willBeInsertedIntoToolbar(
        Toolbar&, const std::string& identifier, bool) override {
        auto item = std::make_unique<ToolbarItem>(identifier);
        // Any identifier other than the first two is labelled "Search".
        item->label = identifier == "ID_NEW" ? "New" : identifier == "ID_EDIT" ? "Edit" : "Search";
        // Only the search item carries a widget; its width may range from 80 to 256 while its
        // height stays at 22.
        if (identifier == "IDC_TXT_DIMINISH") {
            auto* field = new QLineEdit();
            field->setPlaceholderText("Search");
            item->view = field;
            item->minSize = QSize(80, 22);
            item->maxSize = QSize(256, 22);
        }
        return item;
    }
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override {
        return {"ID_NEW", "ID_EDIT", Toolbar::kFlexibleSpaceItemIdentifier, "IDC_TXT_DIMINISH"};
    }
    // Nothing beyond the default set is on offer.
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar& toolbar) override {
        return toolbarDefaultItemIdentifiers(toolbar);
    }
};

void showToolbarWindow(bool stay) {
    auto items = std::make_shared<MainToolbarItems>();
    auto tree = std::make_shared<SampleTree>();
    auto records = std::make_shared<SampleRecords>();
    auto window = std::make_shared<QMainWindow>();
    window->setWindowTitle("Address Book Editor");
    window->resize(720, 360);
    auto toolbar = std::make_shared<Toolbar>("MainWindow", *window);
    toolbar->setDelegate(items.get());
    auto* split = new SplitView(Qt::Horizontal, window.get());
    split->addSubview(makeOutline(split, *tree), true);
    // Reuses the table scene's setup, but only the table inside is wanted; the window around it is
    // never shown.
    auto table = tableWindow(records);
    split->addSubview(table->findChild<TableView*>(), false);
    // 200 and 520 add up to the window's width of 720.
    split->setSizes({200, 520});
    window->setCentralWidget(split);
    // All four are added before present adds the window. They are kept even when the window does
    // not stay.
    for (std::shared_ptr<void> kept :
         {std::shared_ptr<void>(items), std::shared_ptr<void>(tree), std::shared_ptr<void>(records),
          std::shared_ptr<void>(toolbar)}) {
        keptObjects().push_back(std::move(kept));
    }
    present(window, stay);
}

void showProgress(bool) {
    // May live on the stack because the modal run returns before the function does. The widgets
    // made below have it as parent and go with it.
    QDialog window;
    window.setWindowTitle("Progress");
    window.resize(380, 140);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel("Reading the address book from the device...", &window));
    auto* bar = new ProgressIndicator(&window);
    // The label below is fixed text, so its 40% has to be changed together with this value.
    bar->setDoubleValue(40);
    column->addWidget(bar);
    column->addWidget(new QLabel("40% completed, about 12 seconds left", &window));
    auto* cancel = new QPushButton("Cancel", &window);
    column->addWidget(cancel, 0, Qt::AlignRight);
    endModalRunSoon(ModalResponseAbort);
    Application::sharedApplication().runModalForWindow(window);
}

void showMatrix(bool stay) {
    auto window = std::make_shared<QWidget>();
    window->setWindowTitle("Connection Method");
    window->resize(320, 160);
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(new QLabel("How is the device connected?", window.get()));
    auto* matrix = new Matrix(window.get());
    matrix->setObjectName("connectionMatrix");
    matrix->addCell("USB", 0);
    matrix->addCell("Network", 1);
    matrix->addCell("No device (PC-Fax address files only)", 2);
    // Selects by tag, not by label: tag 1 is "Network".
    matrix->selectCellWithTag(1);
    column->addWidget(matrix);
    present(window, stay);
}

// Four digits at most, as the passcode field takes them.
class FourDigits final : public Formatter {
public:
    // Judges text while it is being typed, so unfinished input has to pass: "" and "12" are
    // accepted, "12a" and "12345" refused. No replacement text is proposed, and error must not be
    // null when the text is refused.
    bool isPartialStringValid_newEditingString_errorDescription(const std::string& partial,
                                                                std::optional<std::string>*,
                                                                std::string* error) const override {
        if (partial.size() <= 4 && partial.find_first_not_of("0123456789") == std::string::npos) {
            return true;
        }
        *error = "Enter up to four digits";
        return false;
    }
};

void showFormattedField(bool stay) {
    auto formatter = std::make_shared<FourDigits>();
    // The field gets only a plain pointer, so the formatter is kept before the window and outlives
    // it.
    keptObjects().push_back(formatter);
    auto window = std::make_shared<QWidget>();
    window->setWindowTitle("Formatted field");
    window->resize(320, 100);
    auto* row = new QHBoxLayout(window.get());
    row->addWidget(new QLabel("Passcode:", window.get()));
    auto* field = new TextField(window.get());
    field->setObjectName("digits");
    field->setFormatter(formatter.get());
    field->setPlaceholderText("0000");
    row->addWidget(field);
    present(window, stay);
}

}  // namespace

// Built on the first call and handed out by reference, which stays valid until the program ends. A
// new scene needs an entry here to be listed.
const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all{
        {"alert", showAlert},
        {"sheet", showSheet},
        {"open-panel", showOpenPanel},
        {"table", showTable},
        {"outline", showOutline},
        {"toolbar", showToolbarWindow},
        {"progress", showProgress},
        {"matrix", showMatrix},
        {"formatted-field", showFormattedField},
        {"record-panels", showRecordPanels},
        {"device-window", showDeviceWindow},
        {"panels", showSettingsPanels},
        {"main-window", showMainWindow},
        {"watermark-preview", showWatermarkPreview},
    };
    return all;
}

// Add what a window uses before the window itself, since the list is emptied in reverse.
void keepUntilQuit(std::shared_ptr<void> object) { keptObjects().push_back(std::move(object)); }

// Newest first: a window goes before the objects it was given.
void closeKeptWindows() {
    // Popped one at a time because clear() promises no order of destruction.
    auto& kept = keptObjects();
    while (!kept.empty()) kept.pop_back();
}

}  // namespace gallery
