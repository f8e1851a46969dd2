/*
 * Runs the modal panel that chooses where LDAP records go. The choice sits in the radio matrix, in
 * the import record and in the stored default. A radio click changes the record at once, but the
 * default changes only on Next, so it holds the last confirmed destination and shows whether the
 * lists gathered earlier still fit. All ways out pass through stop(), which lets only the first
 * code through.
 */
#include "Contavel/AddBookClass/Import/MRVImportPanelController.h"

#include <QRadioButton>

#include "Contavel/AddBookClass/Import/MRVImportPanelLayouts.h"
#include "Contavel/AddBookClass/Import/MRVLDAPPreferencesController.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

namespace {

constexpr char kImportLDAPToKey[] = "ImportLDAPTo";
// The tag of the PC-fax choice, the one destination that does not depend on device data.
constexpr int kMyFaxCell = 2;
constexpr int kMinimumWidth = 350;
constexpr int kMinimumHeight = 280;

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

}  // namespace

bool MRVImportPanelController::runModalWith(Info* param) {
    if (param == nullptr) return false;
    MRVImportPanelController panel;
    QWidget* window = panel.window();
    if (window == nullptr) return false;
    panel.attachParamModel(param);
    const auto code = platform::ui::Application::sharedApplication().runModalForWindow(*window);
    // Marks the run as over, so that a close notice arriving after this point cannot stop some
    // other modal loop.
    panel.stopped_ = true;
    window->hide();
    return code == 1;
}

MRVImportPanelController::MRVImportPanelController() : WindowController("LDAPImport") {
    // Registers the "LDAPImport" layout before runModalWith() asks for the window; repeated calls
    // do nothing.
    mrvRegisterImportPanelLayouts();
}

void MRVImportPanelController::windowDidLoad() {
    destinationBox_ = outlet<QGroupBox>("destinationBox");
    importToMatrix_ = outlet<platform::ui::Matrix>("importToMatrix");
    settingsButton_ = outlet<QPushButton>("settingsButton");
    nextButton_ = outlet<QPushButton>("nextButton");
    cancelButton_ = outlet<QPushButton>("cancelButton");
    importToMatrix_->setAction([this](int tag) { btnImportToRadio(tag); });
    QObject::connect(settingsButton_, &QPushButton::clicked, [this] { btnLDAPPreferences(); });
    QObject::connect(nextButton_, &QPushButton::clicked, [this] { btnOk(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, [this] { btnCancel(); });
    QObject::connect(outlet<QPushButton>("help"), &QPushButton::clicked, [this] { btnHelp(); });
    window()->setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void MRVImportPanelController::attachParamModel(Info* param) {
    if (window() == nullptr) return;
    // Set before the titles, because setupControlTitles() also decides from the import record
    // which choices are enabled and selected.
    myImportInfo_ = param;
    setupControlTitles();
}

void MRVImportPanelController::setupControlTitles() {
    window()->setWindowTitle(
        QString::fromStdString(mrvUIString("LDAPServerSettings.PanelTitle", "Select Destination")));
    destinationBox_->setTitle(QString::fromStdString(
        mrvUIString("LDAPServerSettings.Destination.Label", "Select a Destination")));
    // The position in this array is the cell's tag and the importTo value: 0 fax, 1 e-mail, 2 PC
    // fax. Reordering it would put captions on the wrong choices.
    const struct {
        const char* key;
        const char* fallback;
    } cells[] = {{"OpenSave.Import.Destination.Fax", "Fax"},
                 {"OpenSave.Import.Destination.E-Mail", "Email"},
                 {"OpenSave.Import.Destination.MyFax", "PC Fax Address Book"}};
    const bool deviceShown = myImportInfo_ != nullptr && myImportInfo_->isDeviceDataShowing();
    for (int tag = 0; tag < 3; ++tag) {
        auto* cell = importToMatrix_->findChild<QRadioButton*>(QString("cell%1").arg(tag));
        if (cell == nullptr) continue;
        cell->setText(QString::fromStdString(mrvUIString(cells[tag].key, cells[tag].fallback)));
        // Without device data, cells 0 and 1 are disabled and cell 2 stays usable.
        cell->setEnabled(tag == kMyFaxCell || deviceShown);
    }
    settingsButton_->setText(QString::fromStdString(
        mrvUIString("LDAPServerSettings.Button", "LDAP Server Settings...")));
    nextButton_->setText(QString::fromStdString(mrvUIString("LDAP.Next.Button", "Next")));
    cancelButton_->setText(
        QString::fromStdString(mrvUIString("Preferences.Cancel.Button", "Cancel")));
    if (myImportInfo_ == nullptr) return;
    if (deviceShown) {
        // The stored destination goes into the import record first, and the matrix then shows what
        // the record holds.
        myImportInfo_->setImportTo(
            static_cast<std::int32_t>(defaults().integerForKey(kImportLDAPToKey)));
        importToMatrix_->selectCellWithTag(myImportInfo_->importTo());
    } else {
        // The import record is not written here; btnOk() copies the selected tag into it.
        importToMatrix_->selectCellWithTag(kMyFaxCell);
    }
}

void MRVImportPanelController::btnImportToRadio(int tag) {
    if (myImportInfo_ != nullptr) myImportInfo_->setImportTo(tag);
}

void MRVImportPanelController::btnLDAPPreferences() { MRVLDAPPreferencesController::runModal(); }

// One of the two settings is enough to go on. The answer is false even after the user has been
// through the preferences, so Next has to be pressed again.
bool MRVImportPanelController::noSettingCheck() {
    const auto server = defaults().stringForKey("serverName");
    const auto base = defaults().stringForKey("searchDN");
    if ((server && !server->empty()) || (base && !base->empty())) return true;
    const auto answer = mrvRunWarningAlert(mrvMessageText("IDLDAP_NOSETTINGS_ERROR"), "",
                                           {YesButtonLabel(), NoButtonLabel()});
    // The first button is Yes, as the list above puts it first.
    if (answer == platform::ui::AlertFirstButtonReturn) MRVLDAPPreferencesController::runModal();
    return false;
}

void MRVImportPanelController::btnOk() {
    if (myImportInfo_ == nullptr) return;
    const int tag = importToMatrix_->selectedTag();
    // Takes the tag from the matrix, so the import record is right even when no radio button was
    // clicked.
    myImportInfo_->setImportTo(tag);
    if (!noSettingCheck()) return;
    // Has to come before the default is overwritten below. With 1 stored, choosing 2 drops the
    // found and picked records and the search keyword, which belong to the e-mail import; choosing
    // 1 again keeps them for another pass through the steps.
    if (defaults().integerForKey(kImportLDAPToKey) != tag) {
        myImportInfo_->fromArray().clear();
        myImportInfo_->toArray().clear();
        myImportInfo_->setInSearchFilter(std::string());
    }
    defaults().setInteger_forKey(tag, kImportLDAPToKey);
    // The choice is stored by now. If the focused control will not let go, the panel stays open
    // and Next can be pressed again.
    if (platform::ui::makeFirstResponderNone(*window())) stop(1);
}

void MRVImportPanelController::btnCancel() { stop(0); }

void MRVImportPanelController::btnHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}

// Closing the window counts as Cancel, unless a button has already ended the run.
void MRVImportPanelController::windowWillClose() { stop(0); }

void MRVImportPanelController::stop(int code) {
    // One run can bring several stops, such as Next followed by the window closing; the later 0
    // must not follow the 1.
    if (stopped_) return;
    stopped_ = true;
    platform::ui::Application::sharedApplication().stopModalWithCode(code);
}
