// The edit window's colour well, preview group box, angle graduation labels and the hidden
// product-type list that hides what the printer's product does not offer.
#pragma once

#include <QColor>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/WatermarkPDE/WMViewCtrlTRAV.h"

namespace trav::watermark {

// The colour of a picture watermark and of a new text watermark.
inline QColor WMSystemBlueColor() { return QColor::fromRgbF(0, 0, 1, 1); }

class WMColorSelectCtrl final : public BaseControlTRAVWatermark, public WMColorSource {
public:
    // No initial record: the well starts blue.
    void CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
        QWidget* well, const void* ini, const ConstrainArray* constrain, const AccessInfo* info,
        std::optional<std::string> user);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The well's action: the chosen colour, then the update list (the preview).
    void takeColorFrom(QWidget& sender);
    bool SetUIValueToIniData() override;
    bool SetDefaultValueToUI() override;
    // The window wires the well's action itself.
    void setTargetandAction() override {}
    void setStrColor(const QColor& color) override;
    QColor previewColor() const override { return strColor; }

private:
    QColor strColor = WMSystemBlueColor();
};

class WMGroupControlTRAV final : public BaseControlTRAVWatermark {
public:
    void CreateControl_withTitle_Tag(QWidget* box, std::optional<std::string> titleKey,
                                     std::int32_t tag);
    // The localised title; no key leaves the box's title.
    bool InitializeTitle(const platform::BundleInfo* bundle);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    std::int32_t tag() const { return ControlTag; }
    void setTargetandAction() override {}
    void ResetStatus() override {}

private:
    std::optional<std::string> controlTitleStrRef;
    std::int32_t ControlTag = 0;
};

// A label that keeps the window's own text.
class WMStaticTextEditControlTRAV final : public StaticTextEditControlTRAVWatermark {
public:
    bool InitializeTitle(const platform::BundleInfo*) override { return true; }
};

// "Default00" (text watermarks only) or "Default01", from the PPD's watermark setting; its
// item's hide list applies whenever the window shows its values. Never shown itself.
class WMEditWndProductTypeListCtrlTRAV final : public PopupControlTRAVWatermark {
public:
    void CreateControl_ConstrainArray(QWidget* popup, const ConstrainArray* constrain);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool SimulationUIEventHandler() override;
    int DoSelfUpdate() override;

private:
    ListCtrlIniData productIni_{};
};

}  // namespace trav::watermark
