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
constexpr int kMyFaxCell = 2;

std::string cellName(int tag) { return "cell" + std::to_string(tag); }

void addChooser(platform::ui::Layout& layout, QVBoxLayout& rows, const char* label,
                const char* matrixName) {
    rows.addWidget(layout.addOutlet(label, new QLabel));
    auto* matrix = layout.addOutlet(matrixName, new platform::ui::Matrix);
    for (int tag = 0; tag < kCells; ++tag) {
        matrix->addCell("", tag)->setObjectName(QString::fromStdString(cellName(tag)));
    }
    rows.addWidget(matrix);
}

void buildOpenSave(platform::ui::Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    addChooser(layout, *rows, "importLabel", "importToMatrix");
    addChooser(layout, *rows, "exportLabel", "exportFromMatrix");
    layout.setWindow(std::move(window));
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
        cell->setText(QString::fromStdString(mrvUIString(prefix + cells[tag].key,
                                                         cells[tag].fallback)));
        cell->setEnabled(tag == kMyFaxCell || deviceDataShown);
    }
    if (!deviceDataShown) matrix->selectCellWithTag(kMyFaxCell);
}

}  // namespace

QWidget* MRVAddressDocument::openSaveAccessory() {
    if (openSaveAccessory_) return openSaveAccessory_.get();
    static const bool registered = [] {
        platform::ui::registerLayout("OpenSave", buildOpenSave);
        return true;
    }();
    (void)registered;
    platform::ui::Layout layout;
    if (!platform::ui::buildLayout("OpenSave", layout)) return nullptr;
    openSaveAccessory_ = layout.takeWindow();
    return openSaveAccessory_.get();
}

void MRVAddressDocument::setupControlTitles() {
    QWidget* accessory = openSaveAccessory();
    if (accessory == nullptr) return;
    for (const Chooser& chooser : kChoosers) setupChooser(*accessory, chooser, isDeviceDataShow());
}
