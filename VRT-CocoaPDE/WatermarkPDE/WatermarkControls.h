// The watermark panel's own controls: its pop-ups with their summary entries, the list of
// stored watermarks, the first-page check box and the New, Edit, Delete, restore-defaults and
// help buttons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "platform/ui/controls/PopUpButton.h"

namespace trav::watermark {

class WatermarkRSLWTRAVPDEmrdak15;

// The bundle of the panel the control sits on, and the control's committed number.
const platform::BundleInfo* panelBundle(const BaseControlTRAVWatermark& control);
std::int32_t committedNumber(const BaseControlTRAVWatermark& control);
// The plug-in's error alert with the message; the responder takes the focus afterwards.
void ShowWatermarkErrorAlert(const platform::BundleInfo& bundle, const std::string& message,
                             QWidget* responder);

class WMListCtrlTRAV : public PopupControlTRAVWatermark {
public:
    void WMListCtrlTRAV_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::string summaryKey, std::optional<std::string> user);
    virtual bool ToGetSummaryText() { return false; }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;

protected:
    // Sets the entry under the localised summary title.
    void AddSummaryEntry(platform::PlistValue::Dictionary& summary,
                         platform::PlistValue::Array& order, const std::string& value);

    std::string summarytextRef;
};

// None, then the stored watermarks by name; writes the chosen name in hexadecimal.
class WMOptionListCtrlTRAV final : public WMListCtrlTRAV {
public:
    bool InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    void DoProductTypeUpdate();
    void addItem(const std::string& title);
    int getCurrentItemCount() const;
    void deleteCurrentItem();
    void deleteItemByIndex(int index);
    void replaceItem_atIndex(const std::string& title, int index);
    bool ConvertToTickectData(TextBuffer text) override;
    // The source name's hexadecimal form ("ABC" -> "414243") with its terminating zero: as many
    // whole digit pairs as the buffer of bufferLength bytes holds.
    void getWMNameOuputText_source_bufferLength(char* buffer, const char* source,
                                                std::size_t bufferLength) const;
    bool GetValueToPreset() override;
    bool ToGetSummaryText() override;
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;

private:
    WatermarkRSLWTRAVPDEmrdak15* panel() const;
    platform::ui::PopUpButton* popup() const;
};

class WMCheckBoxTRAV final : public CheckBoxTRAVWatermark {
public:
    bool ToGetSummaryText() const;
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
};

class WMNewButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
    void ShowErrMsg();
};

class WMEditButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

class WMDeleteButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

class WMDefaultButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

class WMHelpButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    void CreateControl_withHelpName(QWidget* button, const std::string& helpName);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool UIEventHandler() override;
    const std::optional<std::string>& helpName() const { return helpfilename; }

private:
    std::optional<std::string> helpfilename;
};

}  // namespace trav::watermark
