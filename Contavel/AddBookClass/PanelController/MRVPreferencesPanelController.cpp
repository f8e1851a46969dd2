/*
 * Runs a modal window in which two pairs of radio buttons edit two boolean user defaults. Each run
 * copies the defaults into the matrices, blocks until btnOK or btnCancel stops it with a code, and
 * writes the choices back only for OK. Tag 1 stands for true and tag 0 for false in both
 * directions. The matrix pointers are null until windowDidLoad has run, so runModal asks for the
 * window before it touches them.
 */
#include "Contavel/AddBookClass/PanelController/MRVPreferencesPanelController.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

using platform::ui::Application;
using platform::ui::ModalResponse;

// Created on the first call and never deleted, so its destructor does not run while the process
// shuts down.
MRVPreferencesPanelController& MRVPreferencesPanelController::preferencesPanel() {
    static auto* shared = new MRVPreferencesPanelController;
    return *shared;
}

MRVPreferencesPanelController::MRVPreferencesPanelController() : WindowController("Preferences") {
    mrvRegisterSettingsPanelLayouts();
}

void MRVPreferencesPanelController::windowDidLoad() {
    numberMatrix_ = outlet<platform::ui::Matrix>("mtxNumberAllocation");
    searchMatrix_ = outlet<platform::ui::Matrix>("mtxWhenToSearch");
    window()->setWindowTitle(
        QString::fromStdString(mrvUIString("Preferences.PanelTitle", "Environmental Settings")));
    const auto title = [](const char* key, const char* fallback) {
        return QString::fromStdString(mrvUIString(key, fallback));
    };
    outlet<QGroupBox>("boxNumberAllocation")
        ->setTitle(title("Preferences.NumberAllocation.Title", "New Speed Dial Assignment"));
    outlet<QGroupBox>("boxWhenToSearch")
        ->setTitle(title("Preferences.WhenToSearch.Title", "Search Setup"));
    const struct {
        platform::ui::Matrix* matrix;
        int tag;
        const char* key;
        const char* fallback;
    } cells[] = {
        {numberMatrix_, 0, "Preferences.NumberAllocation.A.Radio",
         "Start from the next available smallest Speed Dial ID"},
        {numberMatrix_, 1, "Preferences.NumberAllocation.B.Radio",
         "Start from the next available largest Speed Dial ID"},
        {searchMatrix_, 0, "Preferences.WhenToSearch.A.Radio", "Real-time"},
        {searchMatrix_, 1, "Preferences.WhenToSearch.B.Radio", "Press Enter to Start"},
    };
    // The cells in the order of their tags (tag 0 cannot be looked up as a tag).
    for (const auto& c : cells) {
        // The tag serves as an index into the buttons found, so their order in the layout decides
        // which text each gets. A tag without a button is skipped: with one button found, index 1
        // sets nothing.
        const auto found = c.matrix->findChildren<QRadioButton*>();
        if (c.tag < found.size()) found[c.tag]->setText(title(c.key, c.fallback));
    }
    auto* ok = outlet<QPushButton>("btnOK");
    auto* cancel = outlet<QPushButton>("btnCancel");
    ok->setText(title("Preferences.Ok.Button", "OK"));
    cancel->setText(title("Preferences.Cancel.Button", "Cancel"));
    QObject::connect(ok, &QPushButton::clicked, [this] { btnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, [this] { btnCancel(); });
    QObject::connect(outlet<QPushButton>("btnHelp"), &QPushButton::clicked, [this] { btnHelp(); });
}

ModalResponse MRVPreferencesPanelController::runModal() {
    QWidget& panel = *window();
    platform::ui::makeFirstResponderNone(panel);
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    // Selected anew on each run, so a choice dropped with Cancel does not show up the next time.
    numberMatrix_->selectCellWithTag(defaults.boolForKey(kAllocateNumberFromLargestKey) ? 1 : 0);
    searchMatrix_->selectCellWithTag(defaults.boolForKey(kToolbarSendsWholeSearchStringKey) ? 1
                                                                                            : 0);
    const ModalResponse result = Application::sharedApplication().runModalForWindow(panel);
    platform::ui::makeFirstResponderNone(panel);
    // The matrices are still read after this, so closing must leave the window's widgets alive.
    close();
    if (result == platform::ui::ModalResponseOK) {
        defaults.setBool_forKey(numberMatrix_->selectedTag() == 1, kAllocateNumberFromLargestKey);
        defaults.setBool_forKey(searchMatrix_->selectedTag() == 1,
                                kToolbarSendsWholeSearchStringKey);
        // Posted after both values are stored, so an observer that reads the defaults finds the
        // two new settings together.
        platform::notification::NotificationCenter::defaultCenter().post(
            kPreferencesDidChangeNotification, this);
    }
    return result;
}

void MRVPreferencesPanelController::btnOK() {
    // When the field being edited refuses to give up the focus, the panel stays open and the run
    // goes on. Cancel makes no such check.
    if (!platform::ui::makeFirstResponderNone(*window())) return;
    Application::sharedApplication().stopModalWithCode(platform::ui::ModalResponseOK);
}

void MRVPreferencesPanelController::btnCancel() {
    Application::sharedApplication().stopModalWithCode(platform::ui::ModalResponseCancel);
}

void MRVPreferencesPanelController::btnHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(
        std::string("HID_DLG_ENVIRONMENT"), std::nullopt);
}
