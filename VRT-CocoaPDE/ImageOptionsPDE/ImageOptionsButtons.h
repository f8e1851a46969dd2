// The buttons of the image-options panel and its child windows: each acts on a click
// (UIEventHandler), on the panel or on the window it sits in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

// Opens the panel's colour balance window, when the panel has one.
class GColorBalanceButtonTRAV : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

// Opens the black-overprint window for a PPD with "ZRBlackOverprint" or
// "ZRInvalidateColorProfile", else the image adjustment window.
class GImageSettingsButtonTRAV : public BaseButtonTRAVWatermark {
public:
    void GImageSettingsButton_withTitle(QWidget* button, std::optional<std::string> titleKey);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool UIEventHandler() override;
    bool IsBlackOverPrint() const { return bIsBlackOverPrint; }
    bool IsInvalidateColorProfile() const { return bIsInvalidateColorProfile; }

private:
    bool bIsBlackOverPrint = false;
    bool bIsInvalidateColorProfile = false;
};

// Ends the editing of a field, takes the window's entries when every control accepts its own, and
// closes the window.
class GOKButtonTRAV : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;

protected:
    // The window the button sits in; none when its panel is not a window.
    PopupWinInPanelTRAVWatermark* Window() const;
};

// Closes the window; its controls keep the data they had when it opened.
class GCancelButtonTRAV : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

// OK of the image adjustment windows: also mirrors their CMYK and RGB correction lists into the
// panel's.
class GOKButtonIATRAV : public GOKButtonTRAV {
public:
    bool UIEventHandler() override;
    // The source list of the window selected in the target list of the panel, with the
    // target's click handling, when their selections differ.
    void DoPanelControlSync_syncSrcCtrl_syncTrgCtrl(BasePrintPanelTRAVWatermark* target,
                                                    std::int32_t source, std::int32_t targetTag);
};

// Every control of its panel or window back to its default.
class GRestoreDefaultButtonTRAV : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

// Opens its page of the plug-in's help book; the PPD's settings attribute renames the page.
class GHelpButtonTRAV : public BaseButtonTRAVWatermark {
public:
    void CreateControl_withHelpName(QWidget* button, const std::string& helpName);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool UIEventHandler() override;
    const std::optional<std::string>& helpFileName() const { return helpfilename; }

private:
    std::optional<std::string> helpfilename;
};

}  // namespace trav::TRAV_BUILD
