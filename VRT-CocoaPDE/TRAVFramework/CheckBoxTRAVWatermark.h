// A check box: its state (1 on, 0 off) is the value; the state also indexes its first and
// second constraint tables.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"

namespace trav::TRAV_BUILD {

class CheckBoxTRAVWatermark : public BaseControlTRAVWatermark {
public:
    void CheckBox_IniData_Constrain_AccessInfo_usernamein(QWidget* box, const CheckBoxIniData* ini,
                                                          const ConstrainArray* constrain,
                                                          const AccessInfo* info,
                                                          std::optional<std::string> user);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // YES without IniData; NO without a bundle or a title.
    bool InitializeTitle(const platform::BundleInfo* bundle);

    void SetValueFromUIToControl() override;
    std::uint8_t* GetValueFromUI() override;
    std::uint8_t* GetValueFromControl() override { return GetControlBlkPtr(); }
    bool GetValueToPreset() override;
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    const void* GetDefaultDataBlk() const override;
    std::size_t GetDefaultDataSize() const override;
    const void* GetIniDataBlk() const override;
    std::size_t GetIniDataSize() const override;
    bool ConvertToTickectData(TextBuffer text) override;
    bool ConvertToPreferenceString(TextBuffer text) override;
    bool ConvertFromPreferenceString(const char* text) override;

    int DoControlUpdateConstrain() override;
    int DoControlHideConstrain() override;
    int DoControlConstrain() override;
    bool SimulationUIEventHandler() override;

protected:
    // The box's state now, and the one in the UI block (the state before the change).
    std::int32_t NewState() const;
    std::int32_t OldState();

    const CheckBoxIniData* checkboxctrlIniDataPtr = nullptr;
};

}  // namespace trav::TRAV_BUILD
