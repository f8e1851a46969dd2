// The gradation view of the colour balance window: three bars (low, mid, high density range)
// of seven cells each, filled from the bottom in shades of the chosen toner colour up to each
// range's level (the shift + 4), drawn through the window's image view. Its control reads the
// chosen colour's three steppers whenever a stepper, a field or the target colour list updates.
#pragma once

#include <QRectF>
#include <cstdint>

#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceFields.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

class QPainter;

namespace platform::ui {
class ImageView;
}

namespace trav::TRAV_BUILD {

class QVGradsView {
public:
    struct Rgb {
        std::uint16_t red, green, blue;
    };
    // Rows by colour (black, cyan, magenta, yellow), columns by range (low, mid, high).
    static const Rgb kColorMap[::imageoptions::kBalanceColours][::imageoptions::kBalanceRanges];
    static constexpr Rgb kBackground{255, 255, 255};

    // Draws into the view from now on; the view outlives this object's use of it.
    explicit QVGradsView(platform::ui::ImageView* view);
    ~QVGradsView();
    QVGradsView(const QVGradsView&) = delete;
    QVGradsView& operator=(const QVGradsView&) = delete;

    // Shifts -3..3; a redraw is requested.
    void drawPanel_DensityLow_DensityMid_DensityHigh(std::int32_t color, std::int32_t low,
                                                     std::int32_t mid, std::int32_t high);
    void drawRect(QPainter& painter) const;
    // A cell: a one-point black frame around the colour.
    static void drawColorView_whichColor(QPainter& painter, const QRectF& rect, Rgb color);
    void drawOutline(QPainter& painter) const;
    std::int32_t tag() const { return viewTag; }
    void setViewTag(std::int32_t tag) { viewTag = tag; }
    std::int32_t color() const { return iColor; }
    platform::ui::ImageView* view() const { return view_; }

private:
    platform::ui::ImageView* view_;
    std::int32_t viewTag = 0;
    std::int32_t iColor = 0;
    std::int32_t iDensityLow = 0;
    std::int32_t iDensityMid = 0;
    std::int32_t iDensityHigh = 0;
};

class GHIViewControlTRAV : public BaseControlTRAVWatermark {
public:
    using ControlMap = const std::int32_t* const (*)[::imageoptions::kBalanceRanges];  // four rows

    void GHIViewControl_ControlMap_viewTag(QVGradsView* view, ControlMap map, std::int32_t tag);
    // Reads the chosen colour and its three shifts; false when one is missing or out of range.
    bool GetCtrlDataFromMapItems();
    bool GetDensityColor_DensityColor(const std::int32_t* controlId, std::int32_t* density);
    // Redraws with the steppers' values; the picture stays as it was when they cannot be read.
    int Update() override;

    struct ColorBalanceCtrlData {
        std::int32_t color, densityLow, densityMid, densityHigh;
    };
    const ColorBalanceCtrlData& ctrlData() const { return colorBalanceCtrlData; }

private:
    QVGradsView* view_ = nullptr;
    ControlMap colorBalanceControlMapItemPtr = nullptr;
    ColorBalanceCtrlData colorBalanceCtrlData{};
};

}  // namespace trav::TRAV_BUILD
