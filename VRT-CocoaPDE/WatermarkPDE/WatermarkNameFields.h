// The name, text and picture controls of the watermark edit window: the name field, the text
// field that commits through its own formatter, the picture name field showing the chosen
// file's name, and the button that chooses the picture file in an open panel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "platform/ui/window/SavePanel.h"

namespace trav::watermark {

// The buffers of the text and the picture path: 254 bytes and their terminator.
inline constexpr std::size_t kWMPathBufferSize = 255;

class WMNameTextEditCtrlTRAV final : public TextEditCtrlTRAVWatermark {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_defaultMacro(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::string defaultMacro);
    bool InvalidateData() override;
    bool SetDefaultValueToUI() override;

private:
    std::string defaultText;
};

class WMStrTextEditCtrlTRAV;

// Hands every committed text to its field.
class WMStrTextEditFormatterTRAV final : public TextEditFormatterTRAVWatermark {
public:
    WMStrTextEditFormatterTRAV(const TextEditFilterData* filter, std::uint32_t maxlength,
                               WMStrTextEditCtrlTRAV* brother)
        : TextEditFormatterTRAVWatermark(filter, maxlength), BrotherContrl(brother) {}
    bool getObjectValue_forString_errorDescription(std::string* value, const std::string& text,
                                                   std::string* error) const override;

private:
    WMStrTextEditCtrlTRAV* BrotherContrl;
};

class WMStrTextEditCtrlTRAV final : public TextEditCtrlTRAVWatermark {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_defaultMacro(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::string summaryKey, std::string defaultMacro);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    void InitializeCtrlFormat();
    bool InvalidateData() override;
    // The committed text (UTF-8, zero-terminated); the preview redraws.
    int OnRawKeyUp(void* text) override;
    const char* getCurrentStr() const { return currentStr; }
    // The committed text, not the text being typed.
    std::uint8_t* GetValueFromUI() override;
    bool SetDefaultValueToUI() override;
    // A text set from outside counts as committed.
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    int Update() override;
    // Return ends editing: the text commits through the formatter.
    void RequestControlAction(QWidget* sender) override;

private:
    void SetCurrentStr(std::string_view text);

    char currentStr[kWMPathBufferSize] = {};
    std::string summarytextRef;
    std::string defaultText;
    std::unique_ptr<WMStrTextEditFormatterTRAV> strFormatter_;
};

class WMPictureNameEditCtrlTRAV final : public TextEditCtrlTRAVWatermark {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::string summaryKey);
    bool InvalidateData() override;
    // Shows the last component of the chooser's path.
    int Update() override;

private:
    std::string summarytextRef;
};

// The last component of a path, with every ":" of it shown as "/"; at most 255 bytes.
std::string WMPictureDisplayName(std::string_view path);

class WMEditWndChooseFileButTRAV final : public BaseButtonTRAVWatermark {
public:
    void CreateControl_ConstrainArray_whichWindow_withTitle(QWidget* button,
                                                            const ConstrainArray* constrain,
                                                            QWidget* window,
                                                            std::optional<std::string> titleKey);
    // Opens the picture panel as a sheet on the window.
    bool UIEventHandler() override;
    void openPanelDidEnd_returnCode_contextInfo(const platform::ui::OpenPanel& panel,
                                                platform::ui::ModalResponse returnCode);
    // Shows the picture at the path in the preview; NO without the window.
    bool setImageByLocation();
    std::uint8_t* GetValueFromUI() override {
        return reinterpret_cast<std::uint8_t*>(imageLocaltion);
    }
    const char* imageLocation() const { return imageLocaltion; }
    bool setExternalValueToData_size_valueType(const void* value, std::size_t size,
                                               int type) override;
    bool SetDefaultValueToUI() override;
    int Update() override;

private:
    QWidget* parentWindow = nullptr;
    char imageLocaltion[kWMPathBufferSize] = {};
    std::unique_ptr<platform::ui::OpenPanel> openPanel_;
};

// The text/picture index of the window the control sits in; -1 outside one.
std::int32_t WMTextPictureIndex(const BaseControlTRAVWatermark& control);

}  // namespace trav::watermark
