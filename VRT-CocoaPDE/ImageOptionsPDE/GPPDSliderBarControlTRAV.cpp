/*
 * Maps the choices of a PPD option to slider positions centred on zero, and back.
 * InitializeCtrl_withPPD takes the title, range and default from the PPD; the ticket, summary and
 * preset paths then convert between position and row index by subtracting from the maximum. The
 * two range labels read the span from the panel's slider, so they show the PPD's limits only if
 * their titles are initialized after it.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/GPPDSliderBarControlTRAV.h"

#include <QSlider>

#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/GBasePPDControlsTRAV.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"
#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"

namespace trav::TRAV_BUILD {
namespace {

// Range and steps exist on every QAbstractSlider, tick marks only on QSlider, hence the second
// cast. Steps of 1 make one key or page move equal one choice. Any other widget, or null, is left
// alone.
void ConfigureSlider(QWidget* control, std::int32_t minimum, std::int32_t maximum) {
    auto* slider = qobject_cast<QAbstractSlider*>(control);
    if (slider == nullptr) return;
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    if (auto* ticked = qobject_cast<QSlider*>(control)) {
        ticked->setTickPosition(QSlider::TicksBelow);
        ticked->setTickInterval(1);
    }
}

// Half the span of the panel's brightness slider; none without the panel or the slider.
std::optional<std::int32_t> HalfSpan(const BaseControlTRAVWatermark& label) {
    auto* panel = dynamic_cast<ImageOptionsRSLWTRAVPDEmrdak15*>(label.GetParentPanel());
    const GPPDSliderBarControlTRAV* slider = panel ? panel->getbrightnessSlider() : nullptr;
    if (slider == nullptr) return std::nullopt;
    return (slider->maximum() - slider->minimum()) / 2;
}

}  // namespace

void GPPDSliderBarControlTRAV::
    CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
        QWidget* slider, const char* ppdKey, const SliderBarIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const std::int32_t* titleControl) {
    // The PPD's range and default go into this copy; the static record stays as it is.
    if (ini != nullptr) ini_ = *ini;
    CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein(
        slider, ppdKey, ini != nullptr ? &ini_ : nullptr, constrain, info, std::move(user));
    // The title stays empty until the PPD supplies one, and GetSummaryText_orderArray adds nothing
    // while it is empty.
    titleTextRef.reset();
    ctrlIDTitleExPtr = titleControl;
}

bool GPPDSliderBarControlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                      ppd_file_s* ppd) {
    if (!PPDSliderBarControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd)) return false;
    const auto& rows = ctrlPPDInfoArrayRef();
    auto& checker = ::imageoptions::CPPDChecker::Instance();
    // Without a PPD, a key or rows, the initial record's range and default stand. This still
    // counts as success, and the checker is told that the option is missing.
    if (ppd == nullptr || kPPDMainKey() == nullptr || rows.empty()) {
        if (kPPDMainKey() != nullptr) checker.AddCheck(kPPDMainKey(), false);
        return true;
    }
    std::optional<std::string> title;
    GetUITitleFromPPD(ppd, kPPDMainKey(), &title);
    titleTextRef = NSStringCreateWithCFString(title);
    SetTitleWithCFStringEx(titleTextRef);
    // Nine rows give a half of 4 and a range of -4 to 4, one position for each row: row 0 is +4
    // and row 8 is -4.
    const auto half = static_cast<std::int32_t>(rows.size() / 2);
    ini_.minimum = -half;
    ini_.maximum = half;
    std::optional<std::string> defaultChoice;
    GetUIDefaultFromPPD(ppd, kPPDMainKey(), &defaultChoice);
    std::int32_t position = 0;
    // The range must be set before this lookup, which subtracts the row index from ini_.maximum:
    // with nine rows, a default in row 3 gives 4 - 3 = 1. A default that matches no row leaves the
    // initial record's value.
    if (defaultChoice && GetDefaultValueFromPPD_withValue(defaultChoice->c_str(), &position)) {
        ini_.head.defaultValue = position;
    }
    ConfigureSlider(GetControlPtr(), ini_.minimum, ini_.maximum);
    checker.AddCheck(kPPDMainKey(), true);
    return true;
}

// The first row whose column 1 equals the choice wins. The output is written only on a match, so
// the caller's value survives a failure.
bool GPPDSliderBarControlTRAV::GetDefaultValueFromPPD_withValue(const char* choice,
                                                                std::int32_t* value) const {
    if (choice == nullptr || value == nullptr) return false;
    const auto& rows = ctrlPPDInfoArrayRef();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i][1] == choice) {
            *value = ini_.maximum - static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

// The subtraction is done in 64 bits so that it cannot overflow. With nine rows and a maximum of
// 4, value 4 gives 0, -4 gives 8, and 5 gives -1.
std::int64_t GPPDSliderBarControlTRAV::ChoiceIndexOf(std::int32_t value) const {
    const std::int64_t index = std::int64_t{ini_.maximum} - value;
    if (index < 0 || static_cast<std::uint64_t>(index) >= ctrlPPDInfoArrayRef().size()) return -1;
    return index;
}

bool GPPDSliderBarControlTRAV::SetTitleWithCFStringEx(const std::optional<std::string>& title) {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (!title || ctrlIDTitleExPtr == nullptr || panel == nullptr) return false;
    BaseControlTRAVWatermark* titleControl = panel->GetPanelControl(ctrlIDTitleExPtr);
    if (titleControl == nullptr) return false;
    const std::string text = *title + ":";
    // The size includes the terminating null: "Brightness:" has 11 characters and is passed as 12.
    return titleControl->SetExternalValueToUI_size(text.c_str(), text.size() + 1);
}

// The position comes from the control's data block, not from the widget. The choice leaves through
// ReportPPDChoice; neither parameter is used.
bool GPPDSliderBarControlTRAV::SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) {
    if (GetControlBlkPtr() == nullptr || GetParentPanel() == nullptr) return false;
    const std::int64_t index = ChoiceIndexOf(BlockNumber(GetControlBlkPtr()));
    return index >= 0 && ReportPPDChoice(*this, kPPDMainKey(), index);
}

int GPPDSliderBarControlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                        platform::PlistValue::Array& order) {
    if (GetControlBlkPtr() == nullptr || !titleTextRef) return 0;
    const std::int64_t index = ChoiceIndexOf(BlockNumber(GetControlBlkPtr()));
    if (index < 0) return 0;
    SetSummaryEntry(summary, *titleTextRef,
                    platform::PlistValue::string(ctrlPPDInfoArrayRef()[index][2]));
    order.push_back(platform::PlistValue::string(*titleTextRef));
    return 0;
}

int GPPDSliderBarControlTRAV::Open() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (panel != nullptr && panel->GetCurrentPPD() != nullptr) {
        // The marked choice has to reach the data block before the block is shown on the slider.
        GetValueToPreset();
        SetControlValueToUI();
    }
    return 0;
}

bool GPPDSliderBarControlTRAV::GetValueToPreset() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (panel == nullptr || GetControlBlkPtr() == nullptr) return false;
    const std::optional<int> index = binding.MarkedPosition(*this);
    if (!index || !binding.AskToMark(*this, panel->GetCurrentPPD(), *index)) return false;
    // The inverse of ChoiceIndexOf: with a maximum of 4, marked index 1 becomes position 3. The
    // block is written only after AskToMark returns true, so a refusal keeps the old position.
    SetBlockNumber(GetControlBlkPtr(), ini_.maximum - *index);
    return true;
}

bool BrightMiniSTextCtrlTRAV::InitializeTitle(const platform::BundleInfo* bundle) {
    if (bundle == nullptr) return true;
    if (const auto half = HalfSpan(*this)) ShowText("-" + std::to_string(*half));
    return true;
}

bool BrightMaxSTextCtrlTRAV::InitializeTitle(const platform::BundleInfo* bundle) {
    if (bundle == nullptr) return true;
    if (const auto half = HalfSpan(*this)) ShowText("+" + std::to_string(*half));
    return true;
}

}  // namespace trav::TRAV_BUILD
