// A check box: its state (1 on, 0 off) is the value; the state also indexes its first and
// second constraint tables.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"

namespace trav::TRAV_BUILD {

// Supplies the two-state base class with what is particular to a check box: its title key, title
// table and number record, handed over through the protected overrides.
class CheckBoxTRAVWatermark : public TwoStateControlTRAVWatermark {
public:
    // Call this before relying on the title or the number record, as it is what sets
    // checkboxctrlIniDataPtr.
    void CheckBox_IniData_Constrain_AccessInfo_usernamein(QWidget* box, const CheckBoxIniData* ini,
                                                          const ConstrainArray* constrain,
                                                          const AccessInfo* info,
                                                          std::optional<std::string> user);

    bool GetValueToPreset() override;
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;

    bool SimulationUIEventHandler() override;

protected:
    const char* TitleKey() const override {
        return checkboxctrlIniDataPtr ? checkboxctrlIniDataPtr->titleKey : nullptr;
    }
    std::string TitleTable() const override { return LocalizeTableName.value_or(""); }
    // Points into the ini record itself, so the result is valid only as long as that record, and
    // is null until setup.
    const NumberIniDataHead* NumberIniHead() const override {
        return checkboxctrlIniDataPtr ? &checkboxctrlIniDataPtr->head : nullptr;
    }

    // Not owned: the record passed at setup must outlive this control.
    const CheckBoxIniData* checkboxctrlIniDataPtr = nullptr;
};

}  // namespace trav::TRAV_BUILD
