/*
 * Draws the gradation preview of the colour balance window: three columns of cells, one per
 * density range, filled higher as the density rises. When a constraint list updates the view,
 * GHIViewControlTRAV::Update() reads the chosen colour and the three steppers named by the control
 * map. It passes them to QVGradsView, which stores them as fill levels and requests a repaint. The
 * painting happens later through a draw hook on the image view, so drawRect() works only from the
 * stored values.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceView.h"

#include <QColor>
#include <QPainter>

#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceControls.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceWindow.h"
#include "platform/ui/controls/ImageView.h"

namespace trav::TRAV_BUILD {
namespace {

// One row for each density from -3 to 3.
constexpr int kRows = 7;
constexpr float kRowPitch = 21.0F;
constexpr float kBottomMargin = 5.0F;
constexpr float kCellWidth = 53.0F;
constexpr float kCellHeight = 16.0F;
constexpr float kColumnX[::imageoptions::kBalanceRanges] = {5.0F, 111.0F, 217.0F};
// Shifts the densities from -3..3 to levels 1..7, so the lowest setting still fills one cell and 0
// fills four.
constexpr std::int32_t kLevelOfZeroShift = 4;

QColor ToColor(QVGradsView::Rgb rgb) {
    // Qt takes colour parts from 0 to 1 here, so 255 becomes 1.0.
    return QColor::fromRgbF(rgb.red / 255.0F, rgb.green / 255.0F, rgb.blue / 255.0F, 1.0F);
}

}  // namespace

const QVGradsView::Rgb QVGradsView::kColorMap[::imageoptions::kBalanceColours]
                                             [::imageoptions::kBalanceRanges] = {
                                                 {{120, 120, 120}, {70, 70, 70}, {0, 0, 0}},
                                                 {{164, 249, 249}, {0, 255, 255}, {48, 205, 205}},
                                                 {{249, 164, 249}, {255, 0, 255}, {205, 30, 205}},
                                                 {{249, 249, 164}, {255, 255, 0}, {205, 205, 48}}};

QVGradsView::QVGradsView(platform::ui::ImageView* view) : view_(view) {
    if (view_ != nullptr) {
        // The hook captures this object's address, so the object must not move while the hook is
        // set.
        view_->setDrawHook([this](platform::ui::ImageView&, QPainter& painter, const QRectF&) {
            drawRect(painter);
        });
    }
}

QVGradsView::~QVGradsView() {
    // Without this the image view could still call into the destroyed object at its next repaint.
    if (view_ != nullptr) view_->setDrawHook({});
}

void QVGradsView::drawPanel_DensityLow_DensityMid_DensityHigh(std::int32_t color, std::int32_t low,
                                                              std::int32_t mid, std::int32_t high) {
    iColor = color;
    // Takes densities as the steppers hold them; the stored members are levels. A density of -3
    // becomes level 1 and 3 becomes 7.
    iDensityLow = low + kLevelOfZeroShift;
    iDensityMid = mid + kLevelOfZeroShift;
    iDensityHigh = high + kLevelOfZeroShift;
    if (view_ != nullptr) view_->update();
}

void QVGradsView::drawOutline(QPainter& painter) const {
    if (view_ == nullptr) return;
    const QRectF bounds(view_->rect());
    // Black over the whole area, then white one pixel further in on each side, leaves a thin black
    // frame. The cells are drawn by the same method.
    painter.fillRect(bounds, Qt::black);
    painter.fillRect(bounds.adjusted(1, 1, -1, -1), Qt::white);
}

void QVGradsView::drawColorView_whichColor(QPainter& painter, const QRectF& rect, Rgb color) {
    painter.fillRect(rect, Qt::black);
    painter.fillRect(rect.adjusted(1, 1, -1, -1), ToColor(color));
}

void QVGradsView::drawRect(QPainter& painter) const {
    if (view_ == nullptr) return;
    drawOutline(painter);
    const bool enabled = view_->isEnabled();
    // Guards the lookup in kColorMap: an unknown colour draws every cell in the background colour,
    // as does a disabled view.
    const bool knownColor = iColor >= 0 && iColor < ::imageoptions::kBalanceColours;
    const std::int32_t levels[::imageoptions::kBalanceRanges] = {iDensityLow, iDensityMid,
                                                                 iDensityHigh};
    const float height = static_cast<float>(view_->height());
    for (int r = 0; r < kRows; ++r) {
        // Row 0 at the bottom: the view's y grows downward.
        const float y = static_cast<float>(r) * kRowPitch + kBottomMargin;
        // In a view 160 high, row 0 has y = 5 and its top at 139, while row 6 has y = 131 and its
        // top at 13.
        const float top = height - y - kCellHeight;
        for (int range = 0; range < ::imageoptions::kBalanceRanges; ++range) {
            const QRectF cell(kColumnX[range], top, kCellWidth, kCellHeight);
            // Level 4, a density of 0, fills rows 0 to 3 and leaves rows 4 to 6 as background.
            const bool filled = enabled && knownColor && levels[range] > r;
            if (range > 0) painter.fillRect(cell, Qt::black);
            drawColorView_whichColor(painter, cell,
                                     filled ? kColorMap[iColor][range] : kBackground);
        }
    }
}

void GHIViewControlTRAV::GHIViewControl_ControlMap_viewTag(QVGradsView* view, ControlMap map,
                                                           std::int32_t tag) {
    // A null view is accepted: the control is then created without a widget, and Update() draws
    // nothing.
    CreateControl(view != nullptr ? view->view() : nullptr);
    view_ = view;
    colorBalanceControlMapItemPtr = map;
    if (view_ != nullptr) view_->setViewTag(tag);
}

// Reads one stepper. On a missing window, stepper or value, or a number outside -3 to 3, it
// returns false and leaves the output unchanged.
bool GHIViewControlTRAV::GetDensityColor_DensityColor(const std::int32_t* controlId,
                                                      std::int32_t* density) {
    BasePrintPanelTRAVWatermark* window = GetParentPanel();
    BaseControlTRAVWatermark* stepper = window ? window->GetPanelControl(controlId) : nullptr;
    const std::uint8_t* value = stepper ? stepper->GetValueFromUI() : nullptr;
    if (value == nullptr || density == nullptr) return false;
    const std::int32_t shift = BlockNumber(value);
    if (shift < ::imageoptions::kDensityMinimum || shift > ::imageoptions::kDensityMaximum) {
        return false;
    }
    *density = shift;
    return true;
}

bool GHIViewControlTRAV::GetCtrlDataFromMapItems() {
    auto* window = dynamic_cast<ColorBalanceWndTRAV*>(GetParentPanel());
    ColorTargetListCtrlTRAV* list = window ? window->getgWndTargetColorLboxCtrl() : nullptr;
    const int c = list ? list->GetCurrentControlArrayNumber() : -1;
    if (c < 0 || c >= ::imageoptions::kBalanceColours) return false;
    std::int32_t shifts[::imageoptions::kBalanceRanges] = {};
    for (int range = 0; range < ::imageoptions::kBalanceRanges; ++range) {
        // The map is indexed without a null test, so Update() must have made that test before. One
        // unreadable stepper ends the whole read.
        if (!GetDensityColor_DensityColor(colorBalanceControlMapItemPtr[c][range],
                                          &shifts[range])) {
            return false;
        }
    }
    // Stored only once all three densities are known, so no half-read set is kept.
    colorBalanceCtrlData = {c, shifts[0], shifts[1], shifts[2]};
    return true;
}

int GHIViewControlTRAV::Update() {
    // Cleared first, so a failed read leaves no values from the previous colour here. The view
    // itself is not told and goes on showing its last levels.
    colorBalanceCtrlData = {};
    if (colorBalanceControlMapItemPtr == nullptr) return 0;
    if (GetCtrlDataFromMapItems() && view_ != nullptr) {
        view_->drawPanel_DensityLow_DensityMid_DensityHigh(
            colorBalanceCtrlData.color, colorBalanceCtrlData.densityLow,
            colorBalanceCtrlData.densityMid, colorBalanceCtrlData.densityHigh);
    }
    return 0;
}

}  // namespace trav::TRAV_BUILD
