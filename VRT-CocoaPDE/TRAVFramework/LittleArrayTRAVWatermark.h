// A stepper (the little arrows beside a number field) with a range: its integer value is the
// value, written only while it lies within the range, and shown in the summary in tenths.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"

namespace trav::TRAV_BUILD {

class LittleArrayTRAVWatermark : public NumberControlTRAVWatermark {
public:
    void LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titleStr(
        QWidget* stepper, const LittleArrayIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, std::optional<std::string> title);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // Both value blocks are made anew, set to 0.
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;

    std::uint8_t* GetValueFromUI() override;
    bool GetValueToPreset() override;
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    // Writes nothing (NO) while the value lies outside the range.
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock) override;
    virtual bool ToGetSummaryText() { return true; }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    void SetRange_Max(std::int32_t minimum, std::int32_t maximum);
    // lastValue takes the default; the stepper itself is left as it is.
    bool SetDefaultValueToUI() override;

    std::int32_t LastValue() const { return lastValue; }

protected:
    const NumberIniDataHead* NumberIniHead() const override {
        return littleArrayIniDataPtr ? &littleArrayIniDataPtr->head : nullptr;
    }

    const LittleArrayIniData* littleArrayIniDataPtr = nullptr;
    std::optional<std::string> titleTextRef;
    std::int32_t lastValue = 0;
};

}  // namespace trav::TRAV_BUILD
