// The controls of the image adjustment windows that are not the framework's: the RGB and CMYK
// correction lists, which show the panel's choices and write nothing themselves (the panel's
// lists do, after OK), the target paper list, the colour-profile check box and the Cancel
// button that puts the window's PPD marks back.
#pragma once

#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/GBasePPDControlsTRAV.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsButtons.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelLists.h"

namespace trav::TRAV_BUILD {

// The menu of the panel's RGB correction list; it shows the panel list's selection.
class RGBCorrectionListCtrlIATRAV : public RGBCorrectionListCtrlTRAV {
public:
    bool SetControlValueToUI() override;
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary&,
                                  platform::PlistValue::Array&) override {
        return 0;
    }
};

// Its "None" choice disables the target paper list and its title.
class CMYKCorrectionListCtrlIATRAV : public GPPDListCtrlTRAV {
public:
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The panel's CMYK list's selection when the panel has one; else its own value.
    bool SetControlValueToUI() override;
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary&,
                                  platform::PlistValue::Array&) override {
        return 0;
    }

private:
    std::vector<ControlIdList> disableTable_;
    ConstrainArray constraints_{};
};

// In the summary only while shown, with advanced settings and a CMYK correction other than
// "None" on the panel.
class CMYKTargetMediaListCtrlIATRAV : public GPPDListCtrlTRAV {
public:
    bool ToGetSummaryText() override;
};

class GCheckBoxExtTRAV : public GBasePPDCheckBoxTRAV {};

// Cancel of the adjustment windows: the window's marks back, then closed.
class GImageAdjCancelButtonTRAV : public GCancelButtonTRAV {
public:
    bool UIEventHandler() override;
};

}  // namespace trav::TRAV_BUILD
