// A pop-up list whose items come from localisation keys: the value is the 1-based number of
// the selected item (0 before anything was read); the item's index indexes its tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"

namespace trav::TRAV_BUILD {

class PopupControlTRAVWatermark : public NumberControlTRAVWatermark {
public:
    // Switches the pop-up's automatic enabling of items off: constraints enable them.
    void CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // One item a key, titled by its localised text or the key itself, the key its represented
    // object; YES without IniData, NO without a pop-up.
    virtual bool InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd);

    std::uint8_t* GetValueFromUI() override;
    bool GetValueToPreset() override;
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    int GetCurrentControlArrayNumber() override;

    int DoControlUpdateConstrain() override;
    int DoControlHideConstrain() override;
    int DoControlConstrain() override;
    void RequestPopupList(QWidget* sender);
    // The base class's update step, without the change test.
    int DoBaseControlUpdateConstrain();
    // The panel's constraint table lists, under the key, an entry designating this option and
    // choice of the PPD.
    bool isChoiceConflicted_option_choice_withPPD(std::string_view key, std::string_view option,
                                                  std::string_view choice, ppd_file_s* ppd);

protected:
    const NumberIniDataHead* NumberIniHead() const override {
        return listctrlIniDataPtr ? &listctrlIniDataPtr->head : nullptr;
    }

    // The selected item's number (1 when nothing is selected), and the one in the UI block.
    std::int32_t NewItem();
    std::int32_t OldItem();
    // Selects the item at the index; none for an index outside the items.
    bool SelectIndex(int index);

    const ListCtrlIniData* listctrlIniDataPtr = nullptr;
};

}  // namespace trav::TRAV_BUILD
