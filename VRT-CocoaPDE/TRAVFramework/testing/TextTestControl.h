// A text control for the framework's tests and test panels: a line edit whose text (at most
// 255 bytes) is the value, written to the ticket and the per-printer store as it stands.
#pragma once

#include <QLineEdit>
#include <array>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"

namespace trav::TRAV_BUILD::testing {

class TextTestControl : public BaseControlTRAVWatermark {
public:
    TextTestControl(QLineEdit* field, const AccessInfo* info, const std::string& defaultText = "");

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    std::uint8_t* GetValueFromUI() override;
    std::uint8_t* GetValueFromControl() override { return GetControlBlkPtr(); }
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    bool ConvertToPreferenceString(TextBuffer text) override;
    bool ConvertFromPreferenceString(const char* text) override;
    bool ConvertToTickectData(TextBuffer text) override;
    const void* GetDefaultDataBlk() const override { return defaultText_.data(); }
    std::size_t GetDefaultDataSize() const override { return defaultText_.size(); }
    const void* GetIniDataBlk() const override { return defaultText_.data(); }
    std::size_t GetIniDataSize() const override { return defaultText_.size(); }
    bool IsOutputNullToTicket() override { return outputNull_; }

    void setOutputNull(bool outputNull) { outputNull_ = outputNull; }
    // The committed text.
    std::string text() const;
    void setText(const std::string& text);

private:
    std::array<char, kTextBlockSize> defaultText_{};
    bool outputNull_ = false;
};

}  // namespace trav::TRAV_BUILD::testing
