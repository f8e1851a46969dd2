// The image adjustment windows of the image-options panel: the RGB settings (colour
// correction, input profile, gamma, colour temperature) and either the CMYK correction with its
// target paper (ImageAdjustmentWndTRAV) or the colour-profile check box (the black-overprint
// window, for a PPD with "ZRBlackOverprint" or "ZRInvalidateColorProfile"). Each window has its
// own constraint table; opening it refreshes its choices from the PPD, Cancel puts back the
// marks of the four RGB lists.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageAdjustmentControls.h"

namespace trav::TRAV_BUILD {

// What the adjustment windows share.
class ImageAdjustmentWindowTRAV : public PopupWinInPanelTRAVWatermark {
public:
    ImageAdjustmentWindowTRAV();
    ~ImageAdjustmentWindowTRAV() override;

    int InitializeUserPane_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    int ReInitializeUserPane() override;
    int InitializeUserPaneTitle(const platform::BundleInfo* bundle) override;
    int ActivateWindow() override;
    void InitializePaneConstrains();
    void SyncMarkedPPD();
    void RestoreMarkedPPD();
    int GetSummaryText_orderArray(Dictionary& summary, platform::PlistValue::Array& order) override;
    virtual void DoGroupBoxHideCheck(ppd_file_s*) {}

    RGBCorrectionListCtrlIATRAV* rgbCorrectionList() const { return rgbLists_.correction; }

protected:
    // The window, its title key, then the four RGB titles and lists.
    void CreateRGBControls(QWidget* window, std::string titleKey);
    // The window's widget of the tag, or of the name.
    QWidget* Tagged(std::int32_t tag) const;
    QWidget* Named(const char* name) const;
    // The four RGB lists, kept for restoring their marks.
    void AddRGBLists();
    // The buttons, after the window's other controls.
    void CreateButtons();
    void AddGroupBox(GroupBoxControlTRAVWatermark& box, const char* name, const char* titleKey);

private:
    struct RGBLists {
        RGBCorrectionListCtrlIATRAV* correction = nullptr;
        GPPDListCtrlTRAV* inputProfile = nullptr;
        GPPDListCtrlTRAV* gamma = nullptr;
        GPPDListCtrlTRAV* temperature = nullptr;
    };
    std::unique_ptr<ConstraintMultimap> table_;
    RGBLists rgbLists_;
};

class ImageAdjustmentWndTRAV : public ImageAdjustmentWindowTRAV {
public:
    void CreatePanel_theWinTitleStr(QWidget* window, std::string titleKey);
    void DoGroupBoxHideCheck(ppd_file_s* ppd) override;
    const GroupBoxControlTRAVWatermark& cmykGroupBox() const { return CMYKCorrectionGroupBoxCtrl; }

private:
    GroupBoxControlTRAVWatermark RGBCorrectionGroupBoxCtrl;
    GroupBoxControlTRAVWatermark CMYKCorrectionGroupBoxCtrl;
};

// Both window classes bind the check box to "ZRInvalidateColorProfile", also for a printer that
// has only "ZRBlackOverprint".
class ImageAdjustmentBlackOverWndTRAV : public ImageAdjustmentWindowTRAV {
public:
    void CreatePanel_theWinTitleStr(QWidget* window, std::string titleKey);
    GCheckBoxExtTRAV* checkBox() const { return blackOverprintCheckBoxPtr; }

private:
    GroupBoxControlTRAVWatermark RGBCorrectionGroupBoxCtrl;
    GroupBoxControlTRAVWatermark blackGroupBoxPtr;
    GCheckBoxExtTRAV* blackOverprintCheckBoxPtr = nullptr;
};

// The same window under a second name; the panel never builds it.
class ImageAdjustmentInvalidateColorProfileWndTRAV : public ImageAdjustmentBlackOverWndTRAV {};

}  // namespace trav::TRAV_BUILD
