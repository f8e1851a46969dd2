/*
 * Runs a spin box that edits one 32-bit number held in the control's value blocks. GetValueFromUI
 * reads the box into the UI block, and the inherited SetValueFromUIToControl commits that to the
 * control block, from which the ticket and the summary are made. The control block is not clamped
 * to the range, so the range is tested again before a ticket write. The initialisation must run
 * first, since it makes the blocks and sets the box's limits.
 */
#include "VRT-CocoaPDE/TRAVFramework/LittleArrayTRAVWatermark.h"

#include <QSpinBox>
#include <array>

#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberText.h"

namespace trav::TRAV_BUILD {
namespace {

// Null for a missing widget and also for one of another class, so callers cover both cases with
// one test.
QSpinBox* stepperOf(QWidget* control) { return qobject_cast<QSpinBox*>(control); }

}  // namespace

// The ini record is kept by pointer, not copied, so it must outlive this control. The widget's
// range is not set here but in InitializeCtrl_withPPD.
void LittleArrayTRAVWatermark::LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titleStr(
    QWidget* stepper, const LittleArrayIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user, std::optional<std::string> title) {
    CreateNumberControl(stepper, constrain, info, std::move(user));
    littleArrayIniDataPtr = ini;
    titleTextRef = std::move(title);
    lastValue = ini != nullptr ? ini->head.defaultValue : 0;
}

bool LittleArrayTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                      ppd_file_s* ppd) {
    BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    if (littleArrayIniDataPtr != nullptr) {
        // A QSpinBox starts with the range 0 to 99 and clamps what setValue gives it, so the
        // limits must be in place before larger values are shown.
        SetRange_Max(littleArrayIniDataPtr->minimum, littleArrayIniDataPtr->maximum);
    }
    AllocateValueBlocks(kNumberBlockSize);
    return true;
}

bool LittleArrayTRAVWatermark::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                        ppd_file_s* ppd) {
    // The base operation initialises again; for a stepper that means new blocks set to 0.
    ctrlDataBlkPtr.clear();
    ctrlUIDataBlkPtr.clear();
    const bool done = BaseControlTRAVWatermark::ReInitializeCtrl_withPPD(bundle, ppd);
    // Done whatever the base answered; its result is only passed on.
    if (littleArrayIniDataPtr != nullptr) {
        SetRange_Max(littleArrayIniDataPtr->minimum, littleArrayIniDataPtr->maximum);
    }
    return done;
}

std::uint8_t* LittleArrayTRAVWatermark::GetValueFromUI() {
    QSpinBox* stepper = stepperOf(GetControlPtr());
    return ReadIntoUIBlock(*this, stepper ? std::optional<int>(stepper->value()) : std::nullopt);
}

bool LittleArrayTRAVWatermark::GetValueToPreset() {
    if (!NumberFromTicket(*this)) return false;
    // Taken from the block and not from the box: with a maximum of 100 and a ticket value of 500,
    // lastValue is 500 while the box shows 100.
    lastValue = BlockNumber(GetControlBlkPtr());
    if (QSpinBox* stepper = stepperOf(GetControlPtr())) stepper->setValue(lastValue);
    return true;
}

bool LittleArrayTRAVWatermark::SetControlValueToUI() {
    QSpinBox* stepper = stepperOf(GetControlPtr());
    if (stepper == nullptr || GetControlBlkPtr() == nullptr) return false;
    stepper->setValue(BlockNumber(GetControlBlkPtr()));
    return true;
}

// The size is ignored, so value must point to at least four readable bytes. Only the box changes
// here, not the control block.
bool LittleArrayTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    QSpinBox* stepper = stepperOf(GetControlPtr());
    if (stepper == nullptr || value == nullptr) return false;
    stepper->setValue(BlockNumber(static_cast<const std::uint8_t*>(value)));
    return true;
}

bool LittleArrayTRAVWatermark::SetValueToTicket_withParam(platform::print::PMPrintSettings settings,
                                                          bool lock) {
    if (littleArrayIniDataPtr == nullptr || GetControlBlkPtr() == nullptr) return false;
    const std::int32_t value = BlockNumber(GetControlBlkPtr());
    // Both limits are inclusive: with 10 to 200, the values 10 and 200 go on to the base, while 9
    // and 201 end here.
    if (value < littleArrayIniDataPtr->minimum || value > littleArrayIniDataPtr->maximum) {
        return false;
    }
    return BaseControlTRAVWatermark::SetValueToTicket_withParam(settings, lock);
}

int LittleArrayTRAVWatermark::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                        platform::PlistValue::Array& order) {
    if (!ToGetSummaryText()) return 0;
    std::array<char, 32> tenths{};
    // The block counts tenths, so 125 is shown as "12.5"; a missing block reads as 0 and gives
    // "0.0".
    ConvertIntToFloatStr(BlockNumber(GetControlBlkPtr()), tenths.data(), tenths.size());
    if (titleTextRef) {
        summary[*titleTextRef] = platform::PlistValue::string(tenths.data());
        // The dictionary is looked up by title, so the array carries the sequence of the lines.
        order.push_back(platform::PlistValue::string(*titleTextRef));
    }
    return 0;
}

void LittleArrayTRAVWatermark::SetRange_Max(std::int32_t minimum, std::int32_t maximum) {
    if (QSpinBox* stepper = stepperOf(GetControlPtr())) stepper->setRange(minimum, maximum);
}

bool LittleArrayTRAVWatermark::SetDefaultValueToUI() {
    if (littleArrayIniDataPtr != nullptr) lastValue = littleArrayIniDataPtr->head.defaultValue;
    return true;
}

}  // namespace trav::TRAV_BUILD
