// The image-options PPD controls that, when the panel writes its state, tell the print dialog
// which choice the user took, so that the dialog marks it and the job carries it: nothing goes
// under a print-settings key of their own.
#pragma once

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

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
