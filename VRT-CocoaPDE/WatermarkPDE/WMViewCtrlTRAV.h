// The preview control of the watermark edit window: gathers the values of the window's
// controls named by its control map, renders the text at the preview's size and builds the
// transform that places, turns or scales the watermark on the sheet.
#pragma once

#include <QColor>
#include <QPointer>
#include <array>
#include <cstdint>
#include <string_view>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkText.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkView.h"

namespace trav::watermark {

// What the preview and the position fields ask of the window they sit in: the text/picture
// group and the job's paper and orientation (from the window's panel).
class WMPreviewHost {
public:
    virtual ~WMPreviewHost() = default;
    virtual RadioGroupTRAVWatermark* getWMTextPictGroupPtr() const = 0;
    virtual PaperSize previewPaperSize() = 0;
    virtual std::uint16_t previewOrientation() = 0;
};

// What the preview and the edit window ask of the colour selector.
class WMColorSource {
public:
    virtual ~WMColorSource() = default;
    virtual QColor previewColor() const = 0;
    virtual void setStrColor(const QColor& color) = 0;
};

// The text the control reads from the window (at most 255 bytes); empty without one.
std::string_view UIText(BaseControlTRAVWatermark& control);

// Tags, in this order: Text radio button, text field, colour selector, font pop-up, font-size
// stepper, picture name field, angle, density and scale steppers, horizontal and vertical
// steppers in tenths of an inch, Inches radio button, choose-file button.
using WMControlMap = std::array<const std::int32_t*, 13>;
extern const WMControlMap kWMPreviewControlMap;

class WMViewCtrlTRAV final : public BaseControlTRAVWatermark {
public:
    // The view, the map (not owned) and the view's tag.
    void WMViewCtrl_ControlMap_viewTag(WatermarkView* view, const WMControlMap* map,
                                       std::int32_t tag);
    void resetTransformations();
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool GetCtrlDataFromMapItems();
    int Update() override;

    WatermarkView* view() const { return dynamic_cast<WatermarkView*>(GetControlPtr()); }
    const watermarkDrawData& drawData() const { return watermarkDrawData_; }

private:
    enum MapItem {
        kTextRadio,
        kTextField,
        kColor,
        kFontList,
        kFontSize,
        kPictureName,
        kAngle,
        kDensity,
        kScale,
        kHorizontal,
        kVertical,
        kInchRadio,
        kChooseFile
    };
    BaseControlTRAVWatermark* MapControl(MapItem item) const;
    WMPreviewHost* Host() const;
    // The UI value of a stepper of the map; none without one.
    std::optional<std::int32_t> StepperValue(MapItem item) const;
    std::int32_t StepperMaximum(MapItem item) const;
    void GatherPicture(QTransform& transform);
    bool GatherText(QTransform& transform);
    QFont PreviewFont(int size) const;
    QString PreviewText() const;
    QColor PreviewColor() const;

    const WMControlMap* wmControlMapItemPtr = nullptr;
    watermarkDrawData watermarkDrawData_;
};

}  // namespace trav::watermark
