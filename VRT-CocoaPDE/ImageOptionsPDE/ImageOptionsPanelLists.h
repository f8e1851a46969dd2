// The image-options panel's own lists: the screen list, which a change of colour mode, output
// mode, image type or RGB correction puts back to its default; the RGB colour correction list,
// which shows every choice but "None"; and the plug-in type list, whose default is the product
// type found.
#pragma once

#include <cstdint>
#include <vector>

#include "VRT-CocoaPDE/ImageOptionsPDE/GPPDListCtrlTRAV.h"

namespace trav::TRAV_BUILD {

class ScreenListCtrlTRAV : public GPPDListCtrlTRAV {
public:
    // Not while the panel restores its values.
    int Update() override;
};

// Each menu item stands for the choice the item table gives, so a menu without "None" maps to
// the right choice wherever "None" stands in the PPD, or when the option has none.
class RGBCorrectionListCtrlTRAV : public GPPDListCtrlTRAV {
public:
    bool InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeMenu(const platform::BundleInfo* bundle);
    int UpdateConflictsPanelControlFromPPD(ppd_file_s* ppd) override;
    // While printing without advanced settings or colour, "None" when the option has it.
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock) override;
    bool GetValueToPreset() override;
    bool ConvertFromPresetIndex(int position);
    // The choice index of the menu position; -1 outside the menu.
    int GetIndexByControl(int position) override;
    // `position` is a menu position.
    bool PPDMarkOptionByIndex_withIndex(ppd_file_s* ppd, int position) override;
    // Any change sends Update to the first update list.
    int DoControlUpdateConstrain() override;

protected:
    // The choice index of the "None" choice; -1 without one.
    int NoneIndex() const;

private:
    std::vector<int> menuChoices_;
};

class PluginTypeListCtrlTRAV : public PopupControlTRAVWatermark {
public:
    // The record is shared with the image adjustment window's plug-in type list.
    void CreateControl_IniData_usernamein(QWidget* popup, ListCtrlIniData* ini,
                                          std::optional<std::string> user);
    // Types from 1 on become the default item; smaller ones are ignored.
    void SetPluginType(int type);

private:
    ListCtrlIniData* sharedIni_ = nullptr;
};

}  // namespace trav::TRAV_BUILD
