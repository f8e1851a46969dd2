// The accessory controls of the import and export file panels: the kind of record to import
// into (`importToMatrix`) or export from (`exportFromMatrix`), cells tagged 0 fax, 1 e-mail and
// 2 PC fax, each under its label.
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/window/Layout.h"

namespace {

constexpr int kCells = 3;
// The one cell that does not depend on device data; setupChooser keeps it enabled and falls back
// to it.
constexpr int kMyFaxCell = 2;

// Gives "cell0" to "cell2". The builder sets these object names and setupChooser finds the buttons
// by them, so both must go through this function.
std::string cellName(int tag) { return "cell" + std::to_string(tag); }

// One view per file panel, each holding its chooser under its label.
void addChooserView(platform::ui::Layout& layout, QVBoxLayout& views, const char* view,
                    const char* label, const char* matrixName) {
    auto* holder = layout.addOutlet(view, new QWidget);
    auto* rows = new QVBoxLayout(holder);
    rows->addWidget(layout.addOutlet(label, new QLabel));
    auto* matrix = layout.addOutlet(matrixName, new platform::ui::Matrix);
    for (int tag = 0; tag < kCells; ++tag) {
        // Cells start without text; setupChooser fills in the titles, so they can be set again
        // later without rebuilding the views.
        matrix->addCell("", tag)->setObjectName(QString::fromStdString(cellName(tag)));
    }
    rows->addWidget(matrix);
    views.addWidget(holder);
}

void buildOpenSave(platform::ui::Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* views = new QVBoxLayout(window.get());
    addChooserView(layout, *views, "importView", "importLabel", "importToMatrix");
    addChooserView(layout, *views, "exportView", "exportLabel", "exportFromMatrix");
    layout.setWindow(std::move(window));
}

// A view taken out of the loaded window, to be the accessory of its panel alone.
std::unique_ptr<QWidget> takeView(const platform::ui::Layout& layout, const char* name) {
    // The window belongs to the layout, which is a local of loadOpenSaveAccessories. Without
    // clearing the parent, the window would delete the view along with itself while the returned
    // pointer still held it. A missing outlet gives null.
    auto* view = qobject_cast<QWidget*>(layout.outlet(name));
    if (view == nullptr) return nullptr;
    view->setParent(nullptr);
    return std::unique_ptr<QWidget>(view);
}

struct Chooser {
    const char* label;
    const char* matrix;
    const char* keyPrefix;  // then ".Label", ".Fax", ".E-Mail", ".MyFax"
};

constexpr Chooser kChoosers[] = {
    {"importLabel", "importToMatrix", "OpenSave.Import.Destination"},
    {"exportLabel", "exportFromMatrix", "OpenSave.Export.Source"},
};

// Text keys are the chooser's prefix plus a suffix: for the import chooser and tag 0,
// "OpenSave.Import.Destination" and ".Fax" give "OpenSave.Import.Destination.Fax", with "Fax" as
// the fallback. The `cells` table is indexed by tag, so its rows must stay in tag order.
void setupChooser(QWidget& accessory, const Chooser& chooser, bool deviceDataShown) {
    const std::string prefix = chooser.keyPrefix;
    if (auto* label = accessory.findChild<QLabel*>(chooser.label)) {
        label->setText(
            QString::fromStdString(mrvUIString(prefix + ".Label", "Select a Destination")));
    }
    auto* matrix = accessory.findChild<platform::ui::Matrix*>(chooser.matrix);
    if (matrix == nullptr) return;
    const struct {
        const char* key;
        const char* fallback;
    } cells[kCells] = {{".Fax", "Fax"}, {".E-Mail", "Email"}, {".MyFax", "PC Fax Address Book"}};
    for (int tag = 0; tag < kCells; ++tag) {
        auto* cell = matrix->findChild<QRadioButton*>(QString::fromStdString(cellName(tag)));
        if (cell == nullptr) continue;
        cell->setText(
            QString::fromStdString(mrvUIString(prefix + cells[tag].key, cells[tag].fallback)));
        // With device data hidden, cells 0 and 1 are disabled and cell 2 stays enabled.
        cell->setEnabled(tag == kMyFaxCell || deviceDataShown);
    }
    // The current choice may just have been disabled, so the selection moves to the cell still
    // available. With device data shown the user's choice is left alone.
    if (!deviceDataShown) matrix->selectCellWithTag(kMyFaxCell);
}

}  // namespace

// Builds both accessories on first need and keeps them for later calls. If either view is missing
// the result is false, and the next call builds the pair anew.
bool MRVAddressDocument::loadOpenSaveAccessories() {
    if (importAccessory_ && exportAccessory_) return true;
    // A function-local static, so the layout is registered once for the whole program, not once
    // per document.
    static const bool registered = [] {
        platform::ui::registerLayout("OpenSave", buildOpenSave);
        return true;
    }();
    (void)registered;
    platform::ui::Layout layout;
    if (!platform::ui::buildLayout("OpenSave", layout)) return false;
    importAccessory_ = takeView(layout, "importView");
    exportAccessory_ = takeView(layout, "exportView");
    return importAccessory_ && exportAccessory_;
}

QWidget* MRVAddressDocument::importAccessory() {
    return loadOpenSaveAccessories() ? importAccessory_.get() : nullptr;
}

QWidget* MRVAddressDocument::exportAccessory() {
    return loadOpenSaveAccessories() ? exportAccessory_.get() : nullptr;
}

// Reads isDeviceDataShow() at the time of the call, so it has to run again after device data are
// shown or hidden for the cells to follow.
void MRVAddressDocument::setupControlTitles() {
    if (!loadOpenSaveAccessories()) return;
    setupChooser(*importAccessory_, kChoosers[0], isDeviceDataShow());
    setupChooser(*exportAccessory_, kChoosers[1], isDeviceDataShow());
}
