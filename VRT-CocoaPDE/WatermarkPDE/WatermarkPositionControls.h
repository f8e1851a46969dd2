// The position fields and steppers of the watermark edit window, in tenths of an inch and in
// millimetres: their ranges come from the job's paper and orientation, and the hidden unit's
// field and stepper follow the shown field (typed in or stepped) by conversion.
#pragma once

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNumberControls.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPosition.h"

namespace trav::watermark {

class WMPositionTextEditFormatterTRAV : public WMTextEditFormatterTRAV {
public:
    using WMTextEditFormatterTRAV::WMTextEditFormatterTRAV;
    bool IsNumberValid(const std::string& text) const override;
};

class WMMMPositionTextEditFormatterTRAV final : public WMPositionTextEditFormatterTRAV {
public:
    using WMPositionTextEditFormatterTRAV::WMPositionTextEditFormatterTRAV;
    bool IsNumberValid(const std::string& text) const override;
};

// What the inch and mm fields share; the unit decides the rest.
class WMPositionTextEditCtrlTRAV : public WMTextEditCtrlTRAV {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_PositionType(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::int32_t positionType);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    void InitializeCtrlFormat() override;
    int OnRawKeyUp(void* text) override;
    bool CorrectCtrlUI() override;
    // While hidden: the other unit's committed text, converted, into the field and its stepper.
    int Update() override;
    BaseControlTRAVWatermark* GetTextEditForNumberEdit();
    bool IsNumberValid(const char* text) override;
    void ShowErrMsg() override;

    std::int32_t positionType() const { return wmPositionType; }
    PositionUnit unit() const { return unit_; }

protected:
    explicit WMPositionTextEditCtrlTRAV(PositionUnit unit) : unit_(unit) {}

private:
    std::int32_t wmPositionType = 0;
    PositionUnit unit_;
};

class WMInchesTextEditCtrlTRAV final : public WMPositionTextEditCtrlTRAV {
public:
    WMInchesTextEditCtrlTRAV() : WMPositionTextEditCtrlTRAV(PositionUnit::Inches) {}
};

class WMMMTextEditCtrlTRAV final : public WMPositionTextEditCtrlTRAV {
public:
    WMMMTextEditCtrlTRAV() : WMPositionTextEditCtrlTRAV(PositionUnit::Millimetres) {}
};

class WMPositionLittleArrayControlTRAV : public WMLittleArrayControlTRAV {
public:
    void
    LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titlePtr_validateArray_PositionType(
        QWidget* stepper, const LittleArrayIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, std::optional<std::string> title,
        ControlIdList validate, std::int32_t positionType);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // A click: the step, then the field commits the stepped text as if typed, so the hidden
    // unit's pair follows. Filling the window from a record is no click: both units stay stored.
    void RequestControlAction(QWidget* sender) override;
    int Update() override { return 0; }

protected:
    explicit WMPositionLittleArrayControlTRAV(PositionUnit unit) : unit_(unit) {}
    std::string FieldText(std::int32_t value) const override { return PositionText(value, unit_); }

private:
    LittleArrayIniData range_{};
    std::int32_t wmPositionType = 0;
    PositionUnit unit_;
};

class WMInchesLittleArrayControlTRAV final : public WMPositionLittleArrayControlTRAV {
public:
    WMInchesLittleArrayControlTRAV() : WMPositionLittleArrayControlTRAV(PositionUnit::Inches) {}
};

class WMMMLittleArrayControlTRAV final : public WMPositionLittleArrayControlTRAV {
public:
    WMMMLittleArrayControlTRAV() : WMPositionLittleArrayControlTRAV(PositionUnit::Millimetres) {}
};

}  // namespace trav::watermark
