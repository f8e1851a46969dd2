// Radio buttons and their group. A button's state (1 on, 0 off) is its value and indexes its
// first and second tables; the buttons of a group list each other in their third table, so
// that selecting one switches the others off (Update) and replays their constraints. The group
// has no window control and is not added to a panel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"

namespace trav::TRAV_BUILD {

class RadioGroupTRAVWatermark;

class RadioButtonTRAVWatermark : public TwoStateControlTRAVWatermark {
public:
    void RadioButton_IniData_Constrain_AccessInfo_usernamein(QWidget* button,
                                                             const RadioButtonIniData* ini,
                                                             const ConstrainArray* constrain,
                                                             const AccessInfo* info,
                                                             std::optional<std::string> user);

    bool GetValueToPreset() override;
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    bool setExternalValueToData_size_valueType(const void* value, std::size_t size,
                                               int type) override;
    std::uint32_t GetCtrlDataSize() const { return kNumberBlockSize; }

    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;

    // Makes this button's position the group's selection.
    void SetGrpcurRadio();
    // This button's position in its group; -1 without a group or when it is not a member.
    std::int32_t GetRadioIndex() const;
    // The first member whose window control has another tag; none without a group.
    RadioButtonTRAVWatermark* GetAnotherRadioCtrlFromGroup() const;
    void SetCtrlGrp(RadioGroupTRAVWatermark* group) { RadioGrpPtr = group; }
    int Update() override;

protected:
    const char* TitleKey() const override {
        return radiobuttonIniDataPtr ? radiobuttonIniDataPtr->titleKey : nullptr;
    }
    std::string TitleTable() const override { return ""; }
    const NumberIniDataHead* NumberIniHead() const override {
        return radiobuttonIniDataPtr ? &radiobuttonIniDataPtr->head : nullptr;
    }

    RadioGroupTRAVWatermark* RadioGrpPtr = nullptr;
    const RadioButtonIniData* radiobuttonIniDataPtr = nullptr;
};

class RadioGroupTRAVWatermark : public BaseControlTRAVWatermark {
public:
    RadioGroupTRAVWatermark() = default;

    // Sets the button's group and appends it; answers its position. The group does not own it.
    int RunTimeAddNewControl(RadioButtonTRAVWatermark* button);
    // Every member reads its state.
    std::uint8_t* GetValueFromUI() override;
    std::int32_t GetcurRadio() const { return curRadio; }
    // Ignored unless 0 <= position < the member count.
    void SetcurRadio(std::int32_t position);
    const std::vector<RadioButtonTRAVWatermark*>& members() const { return fCtrlGroupArray; }

private:
    std::vector<RadioButtonTRAVWatermark*> fCtrlGroupArray;
    std::int32_t _control_num_item = 0;
    std::int32_t curRadio = -1;
};

}  // namespace trav::TRAV_BUILD
