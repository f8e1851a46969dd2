// The output-mode list. A PPD attribute names the output mode that jobs going to a mailbox of
// the printer use: for such a job the list is disabled with its title and holds that choice,
// whatever it shows.
#pragma once

#include <cstdint>

#include "VRT-CocoaPDE/ImageOptionsPDE/GPPDListCtrlTRAV.h"

namespace trav::TRAV_BUILD {

class GOutputModeListCtrlTRAV : public GPPDListCtrlTRAV {
public:
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool GetValueToPreset() override;
    void SetControlValueToPPDMailboxSetValue();
    bool ToGetSummaryText() override { return true; }
    void SetValueFromUIToControl() override;
    void ResetCFStringEx();
    void DisableCFStringEx();
    int UpdateConflictsPanelControlFromPPD(ppd_file_s* ppd) override;
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    bool SetDefaultValueToUI() override;

    std::int32_t mailboxSetValueIndex() const { return MailboxSetValueIndex; }
    bool isMailBoxKeyExist() const { return IsMailBoxKeyExist; }

private:
    // The job goes to a mailbox and the PPD names its output mode.
    bool MailboxForced() const;

    std::int32_t MailboxSetValueIndex = 0;
    bool IsMailBoxKeyExist = false;
};

}  // namespace trav::TRAV_BUILD
