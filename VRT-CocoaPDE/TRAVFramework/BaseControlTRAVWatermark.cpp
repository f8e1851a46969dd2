/*
 * Keeps the value, the disabled and hidden state and the constraint lists that dialog controls
 * share. CreateControl leaves the two value blocks empty, and the copying steps skip empty blocks,
 * so AllocateValueBlocks has to run before a value can be stored. A user action enters at
 * RequestControlAction, runs the constraint steps and then reads the window. Those steps look up
 * other controls through the parent panel and change their counters, from which the widget's state
 * is derived.
 */
#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"

#include <algorithm>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "platform/ui/controls/ControlAction.h"

namespace trav::TRAV_BUILD {

// ControlPtr is a QPointer and turns null when Qt deletes the widget, so the reset is skipped if
// the widget went first.
BaseControlTRAVWatermark::~BaseControlTRAVWatermark() {
    // The window's control may outlive this object: it must not call back into it.
    if (actionSet_ && ControlPtr) platform::ui::setTargetAndAction(*ControlPtr, {});
}

// The parent panel, the preference user and actionSet_ keep their values. The counters are zeroed
// without touching the widget; ResetStatus is the call that also applies them.
void BaseControlTRAVWatermark::CreateControl(QWidget* control) {
    ControlPtr = control;
    ctrlConstrainCount = 0;
    ctrlHideCount = 0;
    ctrlDataSize = 0;
    ctrlDataBlkPtr.clear();
    ctrlUIDataBlkPtr.clear();
    ctrlConstrainControlArray = nullptr;
    ctrlDataAccessInfoPtr = nullptr;
    m_paPPDChoices.clear();
    m_ptPPDOptions = nullptr;
    LocalizeTableName.reset();
    valueDidChange = false;
}

void BaseControlTRAVWatermark::setTargetandAction() {
    if (!ControlPtr) return;
    // The callback captures this, so the destructor has to detach it; actionSet_ tells it whether
    // there is something to detach.
    actionSet_ = platform::ui::setTargetAndAction(
        *ControlPtr, [this](QWidget& sender) { RequestControlAction(&sender); });
}

bool BaseControlTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo*, ppd_file_s*) {
    return true;
}

bool BaseControlTRAVWatermark::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                        ppd_file_s* ppd) {
    return InitializeCtrl_withPPD(bundle, ppd);
}

bool BaseControlTRAVWatermark::InvalidateDataOnPrintCommand() {
    // When PreInvalidateData answers false, InvalidateData is not run.
    return PreInvalidateData() && InvalidateData();
}

void BaseControlTRAVWatermark::AllocateValueBlocks(std::size_t size) {
    // The blocks live as long as the control: initialising it again keeps their values.
    if (ctrlDataBlkPtr.size() == size && ctrlUIDataBlkPtr.size() == size) return;
    // A changed size discards both old values and leaves zeros.
    ctrlDataBlkPtr.assign(size, 0);
    ctrlUIDataBlkPtr.assign(size, 0);
}

namespace {

// Copies at most what both blocks hold.
void copyInto(std::vector<std::uint8_t>& to, const void* from, std::size_t size) {
    // Just the destination is measured here; the caller must pass a size that `from` can really
    // supply.
    std::memcpy(to.data(), from, std::min(size, to.size()));
}

}  // namespace

void BaseControlTRAVWatermark::SetValueFromUIToControl() {
    if (ctrlUIDataBlkPtr.empty() || ctrlDataBlkPtr.empty() || ctrlDataSize == 0) return;
    // The recorded size may exceed the block: with ctrlDataSize 256 and 4-byte blocks, 4 bytes are
    // copied.
    copyInto(ctrlDataBlkPtr, ctrlUIDataBlkPtr.data(),
             std::min<std::size_t>(ctrlDataSize, ctrlUIDataBlkPtr.size()));
}

bool BaseControlTRAVWatermark::SetUIValueToIniData() {
    const void* initial = GetIniDataBlk();
    const std::size_t size = GetIniDataSize();
    if (initial != nullptr && size != 0 && !ctrlUIDataBlkPtr.empty()) {
        copyInto(ctrlUIDataBlkPtr, initial, size);
        // This records the size of the source, not of the bytes copied, so a later reader has to
        // clamp it to the block.
        ctrlDataSize = static_cast<std::uint32_t>(size);
    }
    return true;
}

// Fills the control block and leaves the UI block and the window as they are. A kind without
// default data changes nothing and still gets true.
bool BaseControlTRAVWatermark::SetControlValueToDefault() {
    const void* fallback = GetDefaultDataBlk();
    const std::size_t size = GetDefaultDataSize();
    if (fallback != nullptr && size != 0 && !ctrlDataBlkPtr.empty()) {
        copyInto(ctrlDataBlkPtr, fallback, size);
        ctrlDataSize = static_cast<std::uint32_t>(size);
    }
    return true;
}

bool BaseControlTRAVWatermark::setExternalValueToData_size_valueType(const void* value,
                                                                     std::size_t size, int type) {
    if (value == nullptr) return true;
    // A number needs at least 4 bytes on both sides, whereas text needs a block of exactly 256.
    // From 300 text bytes, 255 are copied and the last byte stays 0. Other combinations are
    // ignored, still with true.
    if (type == 2 && size >= kNumberBlockSize && ctrlDataBlkPtr.size() >= kNumberBlockSize) {
        std::memcpy(ctrlDataBlkPtr.data(), value, kNumberBlockSize);
    } else if (type == 0 && ctrlDataBlkPtr.size() == kTextBlockSize) {
        std::fill(ctrlDataBlkPtr.begin(), ctrlDataBlkPtr.end(), 0);
        // The last byte stays the text's end.
        std::memcpy(ctrlDataBlkPtr.data(), value, std::min(size, kTextBlockSize - 1));
    }
    return true;
}

bool BaseControlTRAVWatermark::SetDefaultValueToUI() {
    // The control block is tested merely as a sign that the blocks exist; the default goes to the
    // UI through the kind's override and is not stored here.
    if (const void* fallback = GetDefaultDataBlk();
        fallback != nullptr && !ctrlDataBlkPtr.empty()) {
        SetExternalValueToUI_size(fallback, GetDefaultDataSize());
    }
    return true;
}

bool BaseControlTRAVWatermark::UIEventHandler() {
    DoControlUpdateConstrain();
    DoSelfUpdate();
    DoControlHideConstrain();
    DoControlConstrain();
    return true;
}

bool BaseControlTRAVWatermark::SimulationUIEventHandler() {
    DoControlUpdateConstrain();
    DoSelfUpdate();
    DoControlHideConstrain();
    DoControlConstrain();
    return true;
}

void BaseControlTRAVWatermark::RequestControlAction(QWidget*) {
    // The constraint steps see the new state in the window and the previous one in the UI
    // block; only then is the new state read.
    UIEventHandler();
    GetValueFromUI();
}

// A list is an array of id pointers closed by a null pointer. Ids the panel can't resolve are
// skipped, and an id listed twice gets the action twice, which matters for the counters.
template <class Send>
void BaseControlTRAVWatermark::ForEachListedControl(ControlIdList list, Send send) {
    if (list == nullptr || ctrlParentPanelPtr == nullptr) return;
    for (ControlIdList id = list; *id != nullptr; ++id) {
        if (BaseControlTRAVWatermark* control = ctrlParentPanelPtr->GetPanelControl(*id)) {
            send(*control);
        }
    }
}

void BaseControlTRAVWatermark::HideControlConstrains(ControlIdList list) {
    ForEachListedControl(list, [](BaseControlTRAVWatermark& control) { control.Hide(); });
}

void BaseControlTRAVWatermark::EnableControlConstrains(ControlIdList list) {
    ForEachListedControl(list, [](BaseControlTRAVWatermark& control) { control.Enable(); });
}

void BaseControlTRAVWatermark::ShowControlConstrains(ControlIdList list) {
    ForEachListedControl(list, [](BaseControlTRAVWatermark& control) { control.Show(); });
}

void BaseControlTRAVWatermark::DisableControlConstrains(ControlIdList list) {
    ForEachListedControl(list, [](BaseControlTRAVWatermark& control) { control.Disable(); });
}

// The member pointer selects the table. A null result is fine for the callers, as
// ForEachListedControl returns at once on it.
ControlIdList BaseControlTRAVWatermark::CurrentList(
    std::span<const ControlIdList> ConstrainArray::*table) {
    if (ctrlConstrainControlArray == nullptr) return nullptr;
    return ConstrainListAt(ctrlConstrainControlArray->*table, GetCurrentControlArrayNumber());
}

void BaseControlTRAVWatermark::HideControlConstrains() {
    HideControlConstrains(CurrentList(&ConstrainArray::hideTable));
}

void BaseControlTRAVWatermark::ShowControlConstrains() {
    // Showing walks the hide table to take back an earlier Hide. The value index must still be the
    // one used for hiding, or other controls' counters change; enabling relies on the disable
    // table in the same way.
    ShowControlConstrains(CurrentList(&ConstrainArray::hideTable));
}

void BaseControlTRAVWatermark::DisableControlConstrains() {
    DisableControlConstrains(CurrentList(&ConstrainArray::disableTable));
}

void BaseControlTRAVWatermark::EnableControlConstrains() {
    EnableControlConstrains(CurrentList(&ConstrainArray::disableTable));
}

int BaseControlTRAVWatermark::DoControlUpdateConstrain() {
    if (ctrlConstrainControlArray == nullptr) return 0;
    // A negative index falls back to list 0 here, while CurrentList passes it on unchanged.
    const std::int32_t index = std::max(GetCurrentControlArrayNumber(), 0);
    ForEachListedControl(ConstrainListAt(ctrlConstrainControlArray->updateTable, index),
                         [](BaseControlTRAVWatermark& control) { control.Update(); });
    return 0;
}

void BaseControlTRAVWatermark::ApplyEnabled() {
    if (ControlPtr) platform::ui::setControlEnabled(*ControlPtr, ctrlConstrainCount <= 0);
}

void BaseControlTRAVWatermark::ApplyHidden() {
    if (ControlPtr) platform::ui::setControlHidden(*ControlPtr, ctrlHideCount >= 1);
}

void BaseControlTRAVWatermark::Enable() {
    // The count may drop below zero: Enable then Disable gives 0, which still means enabled, and
    // it takes a second Disable to grey the control.
    --ctrlConstrainCount;
    ApplyEnabled();
}

void BaseControlTRAVWatermark::Disable() {
    ++ctrlConstrainCount;
    ApplyEnabled();
}

void BaseControlTRAVWatermark::Show() {
    --ctrlHideCount;
    ApplyHidden();
}

void BaseControlTRAVWatermark::Hide() {
    ++ctrlHideCount;
    ApplyHidden();
}

void BaseControlTRAVWatermark::PPDCtrlShow() {
    if (ControlPtr) platform::ui::setControlHidden(*ControlPtr, false);
}

void BaseControlTRAVWatermark::PPDCtrlHide() {
    // The counter is not told, so the next Show, Hide or ResetStatus overrides this state from
    // ctrlHideCount.
    if (ControlPtr) platform::ui::setControlHidden(*ControlPtr, true);
}

void BaseControlTRAVWatermark::ResetStatus() {
    ctrlConstrainCount = 0;
    ctrlHideCount = 0;
    // Applying the zeroed counters also shows a control that PPDCtrlHide had hidden.
    ApplyEnabled();
    ApplyHidden();
}

}  // namespace trav::TRAV_BUILD
