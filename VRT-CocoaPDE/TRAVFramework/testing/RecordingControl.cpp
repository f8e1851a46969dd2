/*
 * Logs the framework's calls in order, then returns a preset answer or passes the call on to the
 * base class. The number itself lives in the base class's value blocks, which
 * InitializeCtrl_withPPD allocates; value(), setValue() and uiValue() copy it in and out of them.
 * The journal belongs to the caller, is shared by all doubles given the same pointer and must
 * outlive them.
 */
#include "VRT-CocoaPDE/TRAVFramework/testing/RecordingControl.h"

#include <cstring>

namespace trav::TRAV_BUILD::testing {

RecordingControl::RecordingControl(QWidget* widget, std::string name, Journal* journal,
                                   NumberIniData ini)
    : name_(std::move(name)), journal_(journal), ini_(ini) {
    CreateControl(widget);
}

void RecordingControl::record(const std::string& call) const {
    journal_->push_back(name_ + " " + call);
}

bool RecordingControl::InitializeCtrl_withPPD(const platform::BundleInfo*, ppd_file_s*) {
    // The blocks must have room for the four bytes that value(), setValue() and uiValue() copy.
    AllocateValueBlocks(kNumberBlockSize);
    setDataBlkSize(kNumberBlockSize);
    record("init");
    return true;
}

int RecordingControl::Open() {
    record("open");
    return 0;
}

bool RecordingControl::SetControlValueToUI() {
    record("show " + std::to_string(value()));
    return true;
}

bool RecordingControl::SimulationUIEventHandler() {
    // Recorded before the base handler runs, so the entry shows the UI value the replay starts
    // from, ahead of whatever the handler journals.
    record("replay from " + std::to_string(uiValue()));
    return BaseControlTRAVWatermark::SimulationUIEventHandler();
}

bool RecordingControl::GetValueToPreset() {
    record("preset");
    return presetAnswer;
}

bool RecordingControl::SetValueToPreference() {
    record("store");
    return storeAnswer;
}

bool RecordingControl::GetValueFromPreference() {
    record("read");
    return presetAnswer;
}

std::uint8_t* RecordingControl::GetValueFromUI() {
    record("read ui");
    return GetValueFromUIDataBlk();
}

int RecordingControl::Update() {
    record("update");
    return 0;
}

void RecordingControl::Enable() {
    if (recordStates) record("enable");
    BaseControlTRAVWatermark::Enable();
}

void RecordingControl::Disable() {
    if (recordStates) record("disable");
    BaseControlTRAVWatermark::Disable();
}

void RecordingControl::Show() {
    if (recordStates) record("show");
    BaseControlTRAVWatermark::Show();
}

void RecordingControl::Hide() {
    if (recordStates) record("hide");
    BaseControlTRAVWatermark::Hide();
}

std::int32_t RecordingControl::value() const {
    std::int32_t number = 0;
    // Without a block the result is 0, so 0 can also mean that nothing is allocated yet. memcpy
    // avoids reading a byte block through an int pointer.
    if (const std::uint8_t* block = GetControlBlkPtr()) std::memcpy(&number, block, sizeof number);
    return number;
}

void RecordingControl::setValue(std::int32_t value) {
    if (std::uint8_t* block = GetControlBlkPtr()) std::memcpy(block, &value, sizeof value);
}

std::int32_t RecordingControl::uiValue() {
    std::int32_t number = 0;
    if (const std::uint8_t* block = GetValueFromUIDataBlk()) {
        std::memcpy(&number, block, sizeof number);
    }
    return number;
}

RecordingWindow::RecordingWindow(std::string name, Journal* journal, int openAnswer,
                                 int storeAnswer)
    : name_(std::move(name)),
      journal_(journal),
      openAnswer_(openAnswer),
      storeAnswer_(storeAnswer) {}

int RecordingWindow::Open() {
    // The base result is dropped: the caller sees openAnswer_, and entries made during the base
    // call precede this one.
    PopupWinInPanelTRAVWatermark::Open();
    journal_->push_back(name_ + " open");
    return openAnswer_;
}

int RecordingWindow::SetValueToPreference() {
    PopupWinInPanelTRAVWatermark::SetValueToPreference();
    journal_->push_back(name_ + " store");
    return storeAnswer_;
}

int RecordingWindow::SetCurrentValueToUI() {
    // Here the entry comes first, so what the base call journals follows it.
    journal_->push_back(name_ + " show");
    return PopupWinInPanelTRAVWatermark::SetCurrentValueToUI();
}

}  // namespace trav::TRAV_BUILD::testing
