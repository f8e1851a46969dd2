/*
 * Implements radio buttons and the group that keeps one selected position for them. A click first
 * records the button's position in the group, then runs the base handling, and last makes the
 * whole group read its states. The group's position must be set before other buttons are updated,
 * because Update compares it with a button's own position to decide whether that button goes off.
 * The value lives in the button's number block, and buttons are told apart by the tag of their
 * window control.
 */
#include "VRT-CocoaPDE/TRAVFramework/RadioButtonTRAVWatermark.h"

#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {
namespace {

// From this system on, a button of the group that is already off replays its constraints too.
constexpr std::int32_t kReplayEveryButtonVersion = 0x1080;

// Without a window control there is no tag, which callers must keep apart from a real tag.
std::optional<int> tagOf(const BaseControlTRAVWatermark& control) {
    if (control.GetControlPtr() == nullptr) return std::nullopt;
    return platform::ui::tagOf(*control.GetControlPtr());
}

}  // namespace

void RadioButtonTRAVWatermark::RadioButton_IniData_Constrain_AccessInfo_usernamein(
    QWidget* button, const RadioButtonIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user) {
    CreateNumberControl(button, constrain, info, std::move(user));
    radiobuttonIniDataPtr = ini;
}

// When the ticket yields no number, the button keeps its state. The group's selection is not
// touched here, even if the number read is 1.
bool RadioButtonTRAVWatermark::GetValueToPreset() {
    if (!NumberFromTicket(*this)) return false;
    if (ControlPtr) platform::ui::setButtonState(*ControlPtr, BlockNumber(GetControlBlkPtr()));
    return true;
}

// Only a value above 0 moves the group's selection, so showing an off button never deselects
// another one.
bool RadioButtonTRAVWatermark::SetControlValueToUI() {
    if (GetControlBlkPtr() == nullptr || !ControlPtr) return false;
    const std::int32_t value = BlockNumber(GetControlBlkPtr());
    if (value > 0) SetGrpcurRadio();
    return platform::ui::setButtonState(*ControlPtr, value);
}

// The size is not looked at, so value must point to a whole number block. The answer is whether
// the button is enabled, not whether its state changed.
bool RadioButtonTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    if (value == nullptr || !ControlPtr) return false;
    const std::int32_t state = BlockNumber(static_cast<const std::uint8_t*>(value));
    platform::ui::setButtonState(*ControlPtr, state);
    if (state > 0) SetGrpcurRadio();
    return platform::ui::isControlEnabled(*ControlPtr);
}

// Changes the stored number and the selection but not the window control. The answer is true even
// when nothing is stored for a missing or short value.
bool RadioButtonTRAVWatermark::setExternalValueToData_size_valueType(const void* value,
                                                                     std::size_t size, int) {
    if (value == nullptr || size < kNumberBlockSize || GetControlBlkPtr() == nullptr) return true;
    const std::int32_t state = BlockNumber(static_cast<const std::uint8_t*>(value));
    SetBlockNumber(GetControlBlkPtr(), state);
    if (state > 0) SetGrpcurRadio();
    return true;
}

// The selection comes first so that an Update reached from the base handling already sees the new
// position. The group reads its members last, so their blocks also take in buttons that were
// switched off on the way.
bool RadioButtonTRAVWatermark::UIEventHandler() {
    SetGrpcurRadio();
    BaseControlTRAVWatermark::UIEventHandler();
    if (RadioGrpPtr != nullptr) RadioGrpPtr->GetValueFromUI();
    return true;
}

// A group with no selection yet gets its first member, whichever button is replayed. The state is
// read again at the end because Update changes the window control just before calling this.
bool RadioButtonTRAVWatermark::SimulationUIEventHandler() {
    if (RadioGrpPtr != nullptr && RadioGrpPtr->GetcurRadio() < 0) RadioGrpPtr->SetcurRadio(0);
    BaseControlTRAVWatermark::SimulationUIEventHandler();
    GetValueFromUI();
    return true;
}

void RadioButtonTRAVWatermark::SetGrpcurRadio() {
    if (RadioGrpPtr != nullptr) RadioGrpPtr->SetcurRadio(GetRadioIndex());
}

// The position is found by tag, so the members of a group need distinct tags: with equal ones the
// first match wins. A button without a window control gets -1.
std::int32_t RadioButtonTRAVWatermark::GetRadioIndex() const {
    if (RadioGrpPtr == nullptr) return -1;
    const std::optional<int> own = tagOf(*this);
    const auto& members = RadioGrpPtr->members();
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (own && tagOf(*members[i]) == own) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Members without a window control are passed over. If this button has none itself, the first
// member with a tag is the answer.
RadioButtonTRAVWatermark* RadioButtonTRAVWatermark::GetAnotherRadioCtrlFromGroup() const {
    if (RadioGrpPtr == nullptr) return nullptr;
    const std::optional<int> own = tagOf(*this);
    for (RadioButtonTRAVWatermark* member : RadioGrpPtr->members()) {
        const std::optional<int> other = tagOf(*member);
        if (other && other != own) return member;
    }
    return nullptr;
}

// The selected button leaves here unchanged, and so does one without a group, since both sides are
// then -1. With position 1 selected, the button at 0 goes on to be switched off.
int RadioButtonTRAVWatermark::Update() {
    const std::int32_t selected = RadioGrpPtr != nullptr ? RadioGrpPtr->GetcurRadio() : -1;
    if (selected == GetRadioIndex() || !ControlPtr) return 0;
    // Must be read before the button is set to 0, or the replay could not tell that it had been
    // on.
    const bool wasOn = NewState() == 1;
    platform::ui::setButtonState(*ControlPtr, 0);
    if (wasOn || SystemVersion() >= kReplayEveryButtonVersion) SimulationUIEventHandler();
    return 0;
}

// The count is kept equal to the list's size because SetcurRadio checks against it. The first
// button gets position 0, the second 1; a null one changes nothing.
int RadioGroupTRAVWatermark::RunTimeAddNewControl(RadioButtonTRAVWatermark* button) {
    if (button == nullptr) return 0;
    button->SetCtrlGrp(this);
    fCtrlGroupArray.push_back(button);
    _control_num_item = static_cast<std::int32_t>(fCtrlGroupArray.size());
    return _control_num_item - 1;
}

// The group has no block of its own to hand out, hence the null result.
std::uint8_t* RadioGroupTRAVWatermark::GetValueFromUI() {
    for (RadioButtonTRAVWatermark* member : fCtrlGroupArray) member->GetValueFromUI();
    return nullptr;
}

// With two members, 0 and 1 are taken while 2 and -1 are ignored, so a selection once made can be
// moved but not cleared.
void RadioGroupTRAVWatermark::SetcurRadio(std::int32_t position) {
    if (position >= 0 && position < _control_num_item) curRadio = position;
}

}  // namespace trav::TRAV_BUILD
