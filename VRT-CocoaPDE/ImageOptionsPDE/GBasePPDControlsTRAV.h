// The image-options PPD controls that, when the panel writes its state, tell the print dialog
// which choice the user took, so that the dialog marks it and the job carries it: nothing goes
// under a print-settings key of their own.
#pragma once

#include <cstdint>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

// Asks the print dialog of the control's panel to mark the choice object at the index; false
// without a keyword, a dialog or such a choice, or when the dialog refuses.
bool ReportPPDChoice(const BaseControlTRAVWatermark& control, const char* keyword,
                     std::int64_t index);

// Reports the selected choice once after each change.
class GBasePPDPopupListTRAV : public PPDPopupControlTRAVWatermark {
public:
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock) override;
};

// Reports on every call the choice of the current value; the PPD lists the choices from the
// highest value down.
class GBasePPDLittleArrowTRAV : public PPDLittleArrayControlTRAVWatermark {
public:
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock) override;
};

// Reports the choice at the box's state once after each change.
class GBasePPDCheckBoxTRAV : public PPDCheckBoxTRAVWatermark {
public:
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock) override;
};

}  // namespace trav::TRAV_BUILD
