/*
 * Asks how the device is connected and records the answer in the user defaults. Loading the window
 * fills in the texts, wires the buttons and restores the last clicked cell; runModal then selects
 * the confirmed method and blocks until ok, cancel or the closing of the window ends the run
 * through endRun. A click on a cell is written at once under "TagCell", together with
 * "LocationID", while "ConnectPrinterKey" is written only by ok.
 */
#include "Contavel/AddBookClass/PanelController/MRVCVConnectionPanelController.h"

#include "Contavel/AddBookClass/PanelController/MRVCVConnection.h"
#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/AddBookClass/PanelController/MRVPreferencesPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVSharedPanel.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

using platform::ui::Application;
using platform::ui::ModalResponse;

namespace {

// These numbers are both the tags of the matrix cells and the values stored under
// "ConnectPrinterKey", so changing one would change the meaning of choices already stored.
constexpr int kMethodUSB = 0;
constexpr int kMethodNetwork = 1;

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

void setTitle(QAbstractButton* button, std::string_view key, std::string_view fallback) {
    if (button != nullptr) button->setText(QString::fromStdString(mrvUIString(key, fallback)));
}

}  // namespace

MRVCVConnectionPanelController& MRVCVConnectionPanelController::connectionPanel() {
    return mrvSharedPanel<MRVCVConnectionPanelController>();
}

MRVCVConnectionPanelController::MRVCVConnectionPanelController()
    : WindowController("CVConnection") {
    mrvRegisterConnectionPanelLayouts();
}

void MRVCVConnectionPanelController::windowDidLoad() {
    selectPrinterLabel_ = outlet<QLabel>("selectPrinterLabel");
    selectPrinterLabel2_ = outlet<QLabel>("selectPrinterLabel2");
    selectPrinterMatrix_ = outlet<platform::ui::Matrix>("selectPrinterMatrix");
    ok_ = outlet<QPushButton>("ok");
    cancel_ = outlet<QPushButton>("cancel");
    window()->setWindowTitle(
        QString::fromStdString(mrvUIString("ChangeDevice.PanelTitle", "Start Contavel")));
    selectPrinterLabel_->setText(QString::fromStdString(
        mrvUIString("ChangeDevice.Message1.Label", "Select the device's connection method.")));
    selectPrinterLabel2_->setText(QString::fromStdString(
        mrvUIString("ChangeDevice.Message2.Label",
                    "Select Offline if you want to edit only the Address Book for Fax Driver "
                    "without connecting to the device.")));
    const auto cells = selectPrinterMatrix_->findChildren<QRadioButton*>();
    const std::pair<const char*, const char*> cellTitles[] = {
        {"ChangeDevice.USB.Label", "USB Connection"},
        {"ChangeDevice.Network.Label", "Network Connection"},
        {"ChangeDevice.Offline.Label", "Offline (Only PC Fax Address Book can be edited)"}};
    // Titles go to the radio buttons by position, so the order of the buttons under the matrix has
    // to match the tags 0, 1 and 2. The second bound keeps a layout with fewer buttons from being
    // read past its end.
    for (int tag = 0; tag < 3 && tag < cells.size(); ++tag) {
        setTitle(cells[tag], cellTitles[tag].first, cellTitles[tag].second);
    }
    setTitle(ok_, "Preferences.Ok.Button", "OK");
    setTitle(cancel_, "Preferences.Cancel.Button", "Cancel");
    selectPrinterMatrix_->setAction([this](int tag) { selectTargetMatrix(tag); });
    QObject::connect(ok_, &QPushButton::clicked, [this] { ok(); });
    QObject::connect(cancel_, &QPushButton::clicked, [this] { cancel(); });
    if (auto* helpButton = outlet<QPushButton>("help")) {
        QObject::connect(helpButton, &QPushButton::clicked, [this] { help(); });
    }
    selectPrinterMatrix_->selectCellWithTag(static_cast<int>(defaults().integerForKey("TagCell")));
    // With USB restored the location is looked up again, so that ok() does not test one left by an
    // earlier session.
    if (selectPrinterMatrix_->selectedTag() == kMethodUSB) storeUsbLocation();
}

void MRVCVConnectionPanelController::storeUsbLocation() {
    const std::uint32_t location =
        comKorvalenNdLoomfieldScannerMRVAddressBookCommon().locationIDOfMatchingUSBDevice();
    defaults().setInteger_forKey(location, "LocationID");
    defaults().synchronize();
}

ModalResponse MRVCVConnectionPanelController::runModal() {
    QWidget& panel = *window();
    platform::ui::makeFirstResponderNone(panel);
    auto method = defaults().integerForKey("ConnectPrinterKey");
    // A stored 3 has no cell among the three titled ones and is shown as USB; 0, 1 and 2 pass
    // through unchanged.
    if (method == 3) method = kMethodUSB;
    selectPrinterMatrix_->selectCellWithTag(static_cast<int>(method));
    running_ = true;
    const ModalResponse result = Application::sharedApplication().runModalForWindow(panel);
    // Cleared before close(), so that windowWillClose finds no open run and does not try to end
    // one as cancelled.
    running_ = false;
    platform::ui::makeFirstResponderNone(panel);
    close();
    return result;
}

// Runs on a click, before any OK. Leaving USB removes the location, so that none stays stored
// beside the network or offline choice; cancel() does not restore it.
void MRVCVConnectionPanelController::selectTargetMatrix(int tag) {
    defaults().setInteger_forKey(tag, "TagCell");
    if (tag == kMethodUSB) {
        const std::uint32_t location =
            comKorvalenNdLoomfieldScannerMRVAddressBookCommon().locationIDOfMatchingUSBDevice();
        MRV_LOG_DEBUGF("locationID:%d", static_cast<int>(location));
        defaults().setInteger_forKey(location, "LocationID");
    } else {
        defaults().removeObjectForKey("LocationID");
    }
    defaults().synchronize();
}

void MRVCVConnectionPanelController::ok() {
    const int method = selectPrinterMatrix_->selectedTag();
    // A location of 0 stands for no matching USB device.
    if (method == kMethodUSB && defaults().integerForKey("LocationID") == 0) {
        // No device attached: off the screen at once; the choice is still stored below.
        platform::ui::makeFirstResponderNone(*window());
        window()->hide();
    }
    // The device list runs as a second modal window inside this panel's own run, and its
    // controller lives only for this block.
    if (method == kMethodNetwork) {
        MRVCVConnection list;
        QWidget* listWindow = list.window();
        if (listWindow == nullptr ||
            Application::sharedApplication().runModalForWindow(*listWindow) == 0) {
            // Cancelling the list leaves this panel's run going with "ConnectPrinterKey"
            // untouched, so the user can pick another method.
            return;
        }
    }
    // Stored before the notification goes out, so that an observer reading the defaults finds the
    // new method.
    defaults().setInteger_forKey(method, "ConnectPrinterKey");
    defaults().synchronize();
    platform::notification::NotificationCenter::defaultCenter().post(
        kPreferencesDidChangeNotification, this);
    // If the panel does not give up its first responder the run goes on, although the choice is
    // already stored.
    if (platform::ui::makeFirstResponderNone(*window())) endRun(platform::ui::ModalResponseOK);
}

void MRVCVConnectionPanelController::cancel() { endRun(platform::ui::ModalResponseCancel); }

void MRVCVConnectionPanelController::windowWillClose() {
    if (running_) endRun(platform::ui::ModalResponseCancel);
}

void MRVCVConnectionPanelController::endRun(ModalResponse code) {
    auto& app = Application::sharedApplication();
    // The stop call names no window, so this check keeps the panel from ending a run that belongs
    // to another window, such as the device list opened by ok().
    if (running_ && app.modalWindow() == window()) app.stopModalWithCode(code);
}

void MRVCVConnectionPanelController::help() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}
