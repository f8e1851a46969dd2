// The text entry control: a text field bound to a zero-terminated UTF-8 text of at most 255
// bytes, limited while typing by a formatter built from its input filter, checked before it is
// saved or printed, and reported in the framework's error alert when refused. Its data size is
// the width of the text last read, converted or shown.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"
#include "platform/ui/controls/Formatter.h"

namespace trav::TRAV_BUILD {

// Refuses, with a beep, an edit that the filter refuses or that is wider than the maximum.
class TextEditFormatterTRAVWatermark : public platform::ui::Formatter {
public:
    TextEditFormatterTRAVWatermark(const TextEditFilterData* filter, std::uint32_t maxlength)
        : FilterDataPtr(filter), maxlength(maxlength) {}

    bool getObjectValue_forString_errorDescription(std::string* value, const std::string& text,
                                                   std::string* error) const override;
    std::optional<std::string> stringForObjectValue(const std::string& value) const override {
        return value;
    }
    bool isPartialStringValid_newEditingString_errorDescription(
        const std::string& partial, std::optional<std::string>* replacement,
        std::string* error) const override;

private:
    const TextEditFilterData* FilterDataPtr;
    std::uint32_t maxlength;
};

class TextEditCtrlTRAVWatermark : public BaseControlTRAVWatermark {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The formatter only; the blocks keep their texts.
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // A new formatter when both the filter and the IniData exist.
    bool InitializeCtrlFormat();

    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    virtual int OnRawKeyUp(void*) { return 0; }
    bool SetControlValueToDefault() override;
    int GetStringLength(const std::optional<std::string>& text) const;
    // The field's text, cut at the last whole character within 255 bytes.
    std::uint8_t* GetValueFromUI() override;
    std::uint8_t* GetValueFromControl() override { return GetControlBlkPtr(); }
    bool ConvertToTickectData(TextBuffer text) override;
    const void* GetDefaultDataBlk() const override;
    std::size_t GetDefaultDataSize() const override;
    bool ConvertFromPreferenceString(const char* text) override;
    bool ConvertToPreferenceString(TextBuffer text) override;
    bool PreInvalidateData() override { return true; }
    // Shows the error message when it answers NO.
    bool InvalidateData() override;
    bool InvalidateDataAndReturnError() override;
    void SetValueFromUIToControl() override;
    bool CorrectCtrlUI();
    void ShowErrMsg();
    virtual const char* GetCorrectedData() { return nullptr; }
    char* GetUIData() { return uiData; }

protected:
    // The text of a 256-byte block.
    static std::string_view BlockText(const std::uint8_t* block);
    bool Accepts();

    const TextEditIniData* textEditIniDataPtr = nullptr;
    const TextEditFilterData* textEditFilterDataPtr = nullptr;
    char uiData[kTextBlockSize] = {};

private:
    std::unique_ptr<TextEditFormatterTRAVWatermark> formatter_;
};

}  // namespace trav::TRAV_BUILD
