// The colour balance window of the image-options panel: the adjustment check box, the target
// colour list, for each toner colour three density fields with their steppers (one colour shown
// at a time), the gradation view and the OK, Cancel, restore and help buttons. The panel creates
// it once; each opening shows the committed values and keeps whatever the user left before.
#pragma once

#include <memory>
#include <string>

#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceControls.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceView.h"

namespace trav::TRAV_BUILD {

class ColorBalanceWndTRAV : public PopupWinInPanelTRAVWatermark {
public:
    ColorBalanceWndTRAV();
    ~ColorBalanceWndTRAV() override;

    // The window, then its controls in the order they are listed.
    void ColorBalanceWnd_theWinTitleStr(QWidget* window, std::string titleKey);
    int ActivateWindow() override;
    void InitializePaneConstrains();
    int SycValueFromUI() override;

    ColorTargetListCtrlTRAV* getgWndTargetColorLboxCtrl() const { return targetList_; }
    GCheckBoxTRAV* getgraphicWndAdjustCBCboxCtrl() const { return adjustCheckBox_; }
    const QVGradsView* gradationView() const { return view_.get(); }

private:
    QWidget* Tagged(std::int32_t tag) const;
    void AddStaticText(std::int32_t tag, const char* key);
    void AddStaticTexts();
    void AddButtons();
    void AddTargetListAndCheckBox();
    void AddDensityFields();
    void AddDensitySteppers();
    void AddGradationView();

    ColorTargetListCtrlTRAV* targetList_ = nullptr;
    GCheckBoxTRAV* adjustCheckBox_ = nullptr;
    std::unique_ptr<QVGradsView> view_;
    bool opened_ = false;
};

}  // namespace trav::TRAV_BUILD
