// The image-options panel's PPD pop-up list: reports its option to the PPD checker, and stays
// hidden with its title when the PPD lacks the option.
#pragma once

#include "VRT-CocoaPDE/ImageOptionsPDE/GBasePPDControlsTRAV.h"

namespace trav::TRAV_BUILD {

class GPPDListCtrlTRAV : public GBasePPDPopupListTRAV {
public:
    bool InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    int DoSelfUpdate() override;
    void Show() override;
    void Hide() override;

    bool PPDKeyIsExist() const { return PPDKeyIsExist_; }

private:
    bool PPDKeyIsExist_ = false;
};

}  // namespace trav::TRAV_BUILD
