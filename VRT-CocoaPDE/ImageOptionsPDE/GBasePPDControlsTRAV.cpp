/*
 * Turns a control's stored value into the index of a PPD choice and asks the print dialog to mark
 * that choice. The three controls differ in how they get the index and in whether a change is
 * needed first; all of them report through ReportPPDChoice.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/GBasePPDControlsTRAV.h"

#include <cstdint>
#include <optional>
#include <string>

namespace trav::TRAV_BUILD {

// The control must have a parent panel, which callers check first.
bool ReportPPDChoice(const BaseControlTRAVWatermark& control, const char* keyword,
                     std::int64_t index) {
    const auto& choices = control.getPPDChoices();
    platform::print::PDEPluginCallback* callback =
        control.GetParentPanel()->GetCurrentPDECallbackObj();
    if (keyword == nullptr || callback == nullptr || index < 0 ||
        static_cast<std::uint64_t>(index) >= choices.size()) {
        return false;
    }
    const std::optional<std::string>& choice = choices[index].ppdTitle();
    if (!choice) return false;
    // An exception from the dialog counts as a refusal.
    try {
        return callback->willChangePPDOptionKeyValue_ppdChoice(keyword, *choice);
    } catch (...) {
        return false;
    }
}

bool GBasePPDPopupListTRAV::SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) {
    if (GetControlBlkPtr() == nullptr || GetParentPanel() == nullptr ||
        ctrlPPDInfoArrayRef().empty() || !didValueChange()) {
        return false;
    }
    const std::int32_t value = BlockNumber(GetControlBlkPtr());
    // List values start at 1: value 3 is choice 2, and 0 means nothing is selected.
    if (value < 1 || !ReportPPDChoice(*this, kPPDMainKey(), value - 1)) return false;
    // Cleared only once the dialog has accepted, so a refused change is reported again at the next
    // write.
    setValueDidChange(false);
    return true;
}

bool GBasePPDLittleArrowTRAV::SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) {
    const LittleArrayIniData* range = littleArrayIniData();
    if (GetControlBlkPtr() == nullptr || GetParentPanel() == nullptr || range == nullptr ||
        ctrlPPDInfoArrayRef().empty()) {
        return false;
    }
    const std::int32_t value = BlockNumber(GetControlBlkPtr());
    if (value < range->minimum || value > range->maximum) return false;
    // With a range of -3 to 3, value 3 is choice 0 and -3 is choice 6.
    return ReportPPDChoice(*this, kPPDMainKey(), std::int64_t{range->maximum} - value);
}

bool GBasePPDCheckBoxTRAV::SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) {
    if (GetControlBlkPtr() == nullptr || GetParentPanel() == nullptr || !didValueChange()) {
        return false;
    }
    // The box's state is itself the index.
    if (!ReportPPDChoice(*this, kPPDMainKey(), BlockNumber(GetControlBlkPtr()))) return false;
    setValueDidChange(false);
    return true;
}

}  // namespace trav::TRAV_BUILD
