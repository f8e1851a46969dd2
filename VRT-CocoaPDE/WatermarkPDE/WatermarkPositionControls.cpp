/*
 * Keeps a position field, its stepper and the other unit's field in step. Initialisation takes the
 * limits from the panel's paper. A typed text, or a stepped one passed on by the stepper, goes
 * through the field's OnRawKeyUp, which stores it, sets the stepper and runs the constraint
 * update; a hidden field's Update then converts the other field's text. The position type must be
 * set before initialisation, because the limits depend on it.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPositionControls.h"

#include <cstring>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"
#include "VRT-CocoaPDE/WatermarkPDE/WMViewCtrlTRAV.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkControls.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/controls/TextField.h"

namespace trav::watermark {
namespace {

// The range from the paper of the window's panel; the given range when there is none.
WMEditValueRange RangeFromPaper(BaseControlTRAVWatermark& control, std::int32_t positionType,
                                PositionUnit unit, WMEditValueRange given) {
    // The cast gives null both for a missing panel and for one that is no preview host. An
    // orientation or type that PositionRange refuses also ends in the given range.
    auto* host = dynamic_cast<WMPreviewHost*>(control.GetParentPanel());
    if (host == nullptr) return given;
    return PositionRange(host->previewPaperSize(), host->previewOrientation(), positionType, unit)
        .value_or(given);
}

}  // namespace

bool WMPositionTextEditFormatterTRAV::IsNumberValid(const std::string& text) const {
    // Without a range nothing is accepted. The range is read through the pointer at each check, so
    // the formatter holds no limits of its own here.
    return editValueRangeDataPtr != nullptr && IsInchTextValid(text, *editValueRangeDataPtr);
}

bool WMMMPositionTextEditFormatterTRAV::IsNumberValid(const std::string& text) const {
    return editValueRangeDataPtr != nullptr && IsMMTextValid(text, *editValueRangeDataPtr);
}

void WMPositionTextEditCtrlTRAV::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_PositionType(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::int32_t positionType) {
    // No value range is passed on, because InitializeCtrl_withPPD works it out from the paper and
    // the type stored below.
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_ValueRange(
        field, ini, constrain, info, std::move(user), filter, nullptr);
    wmPositionType = positionType;
}

bool WMPositionTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                        ppd_file_s* ppd) {
    // The limits are settled before the base initialises, so its work already meets the paper's
    // range. The current range is the fallback.
    wmEditValueRangeData = RangeFromPaper(*this, wmPositionType, unit_, wmEditValueRangeData);
    return WMTextEditCtrlTRAV::InitializeCtrl_withPPD(bundle, ppd);
}

void WMPositionTextEditCtrlTRAV::InitializeCtrlFormat() {
    auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr());
    // Leaving here keeps whatever formatter was set before.
    if (textEditFilterDataPtr == nullptr || textEditIniDataPtr == nullptr || field == nullptr) {
        return;
    }
    std::unique_ptr<WMTextEditFormatterTRAV> made;
    if (unit_ == PositionUnit::Inches) {
        made = std::make_unique<WMPositionTextEditFormatterTRAV>(
            textEditFilterDataPtr, &wmEditValueRangeData, textEditIniDataPtr->maximumWidth, this);
    } else {
        made = std::make_unique<WMMMPositionTextEditFormatterTRAV>(
            textEditFilterDataPtr, &wmEditValueRangeData, textEditIniDataPtr->maximumWidth, this);
    }
    // The field gets a bare pointer while wmFormatter_ takes ownership. Setting the new one first
    // means the field no longer points at the old formatter when the assignment replaces it.
    field->setFormatter(made.get());
    wmFormatter_ = std::move(made);
}

int WMPositionTextEditCtrlTRAV::OnRawKeyUp(void* text) {
    const char* typed = static_cast<const char*>(text);
    // A null text changes nothing: the stored text and the stepper stay as they were.
    if (typed == nullptr) return 0;
    // Zeroing first and copying one byte less than the buffer holds keeps uiData terminated; a
    // longer text is cut.
    std::memset(uiData, 0, sizeof uiData);
    std::strncpy(uiData, typed, sizeof uiData - 1);
    // The value comes from the stored copy, so the stepper matches the text even when it was cut.
    // "-0.5" in inches sends -5.
    const std::int32_t value = PositionValue(uiData, unit_);
    if (BaseControlTRAVWatermark* stepper = GetLittleArrayForNumberEdit()) {
        stepper->SetExternalValueToUI_size(NumberBlock(value), kNumberBlockSize);
    }
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

bool WMPositionTextEditCtrlTRAV::CorrectCtrlUI() {
    // The stepper's number decides what the field shows again, in standard form: 20 appears as
    // "2.0" in inches. Only without such a value is the field itself read.
    BaseControlTRAVWatermark* stepper = GetLittleArrayForNumberEdit();
    const std::uint8_t* value = stepper != nullptr ? stepper->GetValueFromUI() : nullptr;
    if (value != nullptr) {
        ShowText(PositionText(BlockNumber(value), unit_));
    } else {
        GetValueFromUI();
    }
    return true;
}

BaseControlTRAVWatermark* WMPositionTextEditCtrlTRAV::GetTextEditForNumberEdit() {
    // Entry 1 of the field's update list is taken as the other unit's field; Update casts it and
    // does nothing if it is something else.
    return UpdateListControl(1);
}

int WMPositionTextEditCtrlTRAV::Update() {
    // Only a hidden field converts. The visible one keeps its text, so a value is not rounded back
    // and forth between the units.
    if (hideCount() <= 0) return 0;
    auto* other = dynamic_cast<WMPositionTextEditCtrlTRAV*>(GetTextEditForNumberEdit());
    if (other == nullptr || other->GetUIData()[0] == '\0') return 0;
    const std::string text =
        ConvertedPositionText(other->GetUIData(), unit_, wmEditValueRangeData.maximum);
    // The size includes the terminating zero. A committed "150" mm with an inch maximum of 41
    // arrives here as "4.1", and the stepper below gets 41.
    SetExternalValueToUI_size(text.c_str(), text.size() + 1);
    // The stepper holds the value the record takes, so it follows the converted text.
    if (BaseControlTRAVWatermark* stepper = GetLittleArrayForNumberEdit()) {
        const std::int32_t value = PositionValue(text, unit_);
        stepper->SetExternalValueToUI_size(NumberBlock(value), kNumberBlockSize);
    }
    return 0;
}

bool WMPositionTextEditCtrlTRAV::IsNumberValid(const char* text) {
    // The byte filter runs before the number rules, which do not check for stray letters
    // themselves.
    if (text == nullptr || textEditFilterDataPtr == nullptr ||
        !validateDensityInput(text, textEditFilterDataPtr->byteFilter)) {
        return false;
    }
    return unit_ == PositionUnit::Inches ? IsInchTextValid(text, wmEditValueRangeData)
                                         : IsMMTextValid(text, wmEditValueRangeData);
}

void WMPositionTextEditCtrlTRAV::ShowErrMsg() {
    const BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    // Without a message key, a panel or its bundle there is nothing to show, so the error passes
    // silently.
    if (textEditFilterDataPtr == nullptr || textEditFilterDataPtr->errorMessageKey == nullptr ||
        panel == nullptr || !panel->GetPDEBundleRef()) {
        return;
    }
    const platform::BundleInfo& bundle = *panel->GetPDEBundleRef();
    const std::string message = platform::localizedStringForKey_value_table(
        bundle, textEditFilterDataPtr->errorMessageKey, kNoTranslation, "");
    // The minimum alone is enough, as the range is symmetric: -41 supplies both "-4.1" and "4.1".
    ShowWatermarkErrorAlert(
        bundle, ComposePositionMessage(message, wmEditValueRangeData.minimum, unit_), ControlPtr);
}

void WMPositionLittleArrayControlTRAV::
    LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titlePtr_validateArray_PositionType(
        QWidget* stepper, const LittleArrayIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, std::optional<std::string> title,
        ControlIdList validate, std::int32_t positionType) {
    // A private copy is needed because initialisation rewrites the limits and ini is const. It is
    // filled before its address goes to the base; with a null ini it keeps its current values.
    if (ini != nullptr) range_ = *ini;
    CreateControl_IniData_Constrain_AccessInfo_usernamein_titleStr_validateArray(
        stepper, &range_, constrain, info, std::move(user), std::move(title), validate);
    wmPositionType = positionType;
}

bool WMPositionLittleArrayControlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                              ppd_file_s* ppd) {
    const WMEditValueRange range =
        RangeFromPaper(*this, wmPositionType, unit_, {range_.minimum, range_.maximum});
    // Only the limits change; the other settings copied from ini remain. The field uses the same
    // helper, so equal type and unit give equal bounds.
    range_.minimum = range.minimum;
    range_.maximum = range.maximum;
    return WMLittleArrayControlTRAV::InitializeCtrl_withPPD(bundle, ppd);
}

void WMPositionLittleArrayControlTRAV::RequestControlAction(QWidget* sender) {
    // The base steps first, so the field's text read below is the new one.
    WMLittleArrayControlTRAV::RequestControlAction(sender);
    auto* field = dynamic_cast<WMPositionTextEditCtrlTRAV*>(UpdateListControl(0));
    const std::uint8_t* shown = field != nullptr ? field->GetValueFromUIDataBlk() : nullptr;
    // A failed check ends the click before the commit, so the hidden pair is left alone.
    if (shown == nullptr || !InvalidateRelateControlDataAndReturnError()) return;
    // The stepped text becomes the field's committed text, which the hidden field converts.
    const auto* chars = reinterpret_cast<const char*>(shown);
    // The length is bounded in case the block has no terminator. The copy also keeps the text
    // apart from uiData, which OnRawKeyUp clears before reading its argument.
    std::string text(chars, ::strnlen(chars, kTextBlockSize));
    field->OnRawKeyUp(text.data());
}

}  // namespace trav::watermark
