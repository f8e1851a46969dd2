// The whole-number groups of the watermark edit window (angle, density, scale, font size): a
// numeric field with its value range and formatter, a stepper that validates its field before
// each step, and a slider, kept in step with each other and with the preview.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::watermark {

struct WMEditValueRange {
    std::int32_t minimum;
    std::int32_t maximum;
};

class WMTextEditCtrlTRAV;

// Validates on commit and pushes an accepted value to the field's group.
class WMTextEditFormatterTRAV : public TextEditFormatterTRAVWatermark {
public:
    WMTextEditFormatterTRAV(const TextEditFilterData* filter, const WMEditValueRange* range,
                            std::uint32_t maxlength, WMTextEditCtrlTRAV* brother);

    bool getObjectValue_forString_errorDescription(std::string* value, const std::string& text,
                                                   std::string* error) const override;
    // atoi of the text lies within the range, bounds included.
    virtual bool IsNumberValid(const std::string& text) const;
    // The field was given this text by its group (a step, the slider, a conversion, a restore):
    // its group already holds it, so only a different text is committed next.
    void SetShownText(std::string text) { lastString = std::move(text); }

protected:
    // Step 1 of a commit: the text the field last took is not committed again.
    virtual bool SkipsUnchanged() const { return true; }

    const WMEditValueRange* editValueRangeDataPtr;
    WMTextEditCtrlTRAV* BrotherContrl;
    mutable std::optional<std::string> lastString;
};

// The variant that commits the same text again.
class WMFontSizeTextEditFormatterTRAV final : public WMTextEditFormatterTRAV {
public:
    using WMTextEditFormatterTRAV::WMTextEditFormatterTRAV;

protected:
    bool SkipsUnchanged() const override { return false; }
};

class WMTextEditCtrlTRAV : public TextEditCtrlTRAVWatermark {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_ValueRange(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const WMEditValueRange* range);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // Installs the formatter of this kind of field.
    virtual void InitializeCtrlFormat();
    std::uint32_t GetEditMaxLength() const;
    // The shown text becomes the UI data too, so validation sees what the window shows, and the
    // formatter's last text, so a commit is skipped only for the text the field already holds.
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    bool SetControlValueToUI() override;

    int OnRawKeyUp(void* text) override;
    void OnLostFocus();
    // Commits the finished text through the formatter, then leaves the field.
    void RequestControlAction(QWidget* sender) override;
    virtual bool CorrectCtrlUI();
    const char* GetCorrectedData() override { return pDisplay; }
    virtual bool IsNumberValid(const char* text);
    bool ToValidate();
    bool InvalidateData() override;
    bool InvalidateDataAndReturnError() override;
    virtual void ShowErrMsg();
    // The first and the second control of the current update list; none when a link is missing.
    BaseControlTRAVWatermark* GetLittleArrayForNumberEdit();
    BaseControlTRAVWatermark* GetSliderBarForNumberEdit();

    const WMEditValueRange& valueRange() const { return wmEditValueRangeData; }
    const TextEditFilterData* filterData() const { return textEditFilterDataPtr; }
    // The commit's step 3: the UI data block holds the buffer, the data size its length.
    void SetCommittedUIData(std::string_view buffer);

protected:
    BaseControlTRAVWatermark* UpdateListControl(int position);
    // The width check of the UI data against the IniData bounds.
    bool WidthWithinBounds() const;
    void ShowText(const std::string& text);
    // What the field now shows becomes its formatter's last text.
    void NoteShownText();

    WMEditValueRange wmEditValueRangeData{0, 0};
    char pDisplay[24] = {};
    std::unique_ptr<WMTextEditFormatterTRAV> wmFormatter_;
};

// The font-size field: the stepper and the preview follow every key stroke.
class WMFontSizeTextEditCtrlTRAV final : public WMTextEditCtrlTRAV {
public:
    WMFontSizeTextEditCtrlTRAV();
    ~WMFontSizeTextEditCtrlTRAV() override;
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    int OnRawKeyUp(void* text) override;
    bool InvalidateData() override;
    bool InvalidateDataBlk();

private:
    class KeyWatch;
    std::unique_ptr<KeyWatch> keys_;
};

class WMLittleArrayControlTRAV : public LittleArrayTRAVWatermark {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_titleStr_validateArray(
        QWidget* stepper, const LittleArrayIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, std::optional<std::string> title,
        ControlIdList validate);

    void RequestControlAction(QWidget* sender) override;
    int DoControlUpdateConstrain() override;
    int DoBaseControlUpdateConstrain();
    bool InvalidateRelateControlData();
    bool InvalidateRelateControlDataAndReturnError();
    // Also the last value.
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    bool SetControlValueToUI() override;
    // The stepper shows its default too.
    bool SetDefaultValueToUI() override;
    bool ToGetSummaryText() override { return false; }
    // Range of the stepper; the position steppers compute theirs.
    virtual const LittleArrayIniData* Range() const { return littleArrayIniDataPtr; }

protected:
    std::int32_t CurrentValue() const;
    // The text the stepper writes into its field.
    virtual std::string FieldText(std::int32_t value) const;
    BaseControlTRAVWatermark* UpdateListControl(int position);

    ControlIdList ControlValidateArray = nullptr;
};

class WMFontSizeLittleArrayControlTRAV final : public WMLittleArrayControlTRAV {};

class WMSliderBarControlTRAV final : public BaseControlTRAVWatermark {
public:
    void CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
        QWidget* slider, const SliderBarIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    void SetValueFromUIToControl() override;
    std::uint8_t* GetValueFromUI() override;
    std::uint8_t* GetValueFromControl() override { return GetControlBlkPtr(); }
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }
    bool ConvertToPreferenceString(TextBuffer text) override;
    bool ConvertFromPreferenceString(const char* text) override;
    const void* GetDefaultDataBlk() const override;
    std::size_t GetDefaultDataSize() const override { return kNumberBlockSize; }
    const void* GetIniDataBlk() const override;
    std::size_t GetIniDataSize() const override { return kNumberBlockSize; }
    int DoControlUpdateConstrain() override;
    void RequestControlAction(QWidget* sender) override;

private:
    const SliderBarIniData* sliderBarIniDataPtr = nullptr;
    std::int32_t lastValue = 0;
};

// The value of a 4-byte number as a block pointer, for SetExternalValueToUI_size.
inline const void* NumberBlock(const std::int32_t& value) { return &value; }

}  // namespace trav::watermark
