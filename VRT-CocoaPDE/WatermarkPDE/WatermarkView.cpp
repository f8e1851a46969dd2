/*
 * Draws the preview: each paint moves the origin to the view's centre with y upwards, paints the
 * sheet and then the watermark image clipped to it. That order matters, since painting the sheet
 * works out the clip rectangle the image needs. setTransform and setViewParmAndDraw store their
 * values and ask for a repaint, so painting uses what was set last.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkView.h"

#include <QPainter>

#include "VRT-CocoaPDE/WatermarkPDE/ViewGeometry.h"
#include "platform/ui/window/Layout.h"

namespace trav::watermark {
namespace {

constexpr double kSheetHeight = 150;

}  // namespace

WatermarkView::WatermarkView(QWidget* parent) : platform::ui::ImageView(parent) {
    setDrawHook(
        [this](platform::ui::ImageView&, QPainter& painter, const QRectF&) { drawRect(painter); });
}

double WatermarkView::SheetWidth(std::uint16_t orientation) {
    return orientation == 2 || orientation == 4 ? 220 : 120;
}

void WatermarkView::setTransform(const QTransform& transform) {
    transform_ = transform;
    update();
}

// The record must stay alive while the view can paint, because the pointer is read at each paint.
// Null keeps the earlier record.
void WatermarkView::setViewParmAndDraw(const watermarkDrawData* data) {
    if (data == nullptr) return;
    watermarkViewDrewDataPtr = data;
    update();
}

void WatermarkView::setViewTag(std::int32_t value) {
    viewTag = value;
    platform::ui::setTag(*this, value);
}

void WatermarkView::drawRect(QPainter& painter) {
    // The origin stays at the centre of the bounds, y upwards, as the sheet is laid out.
    painter.translate(0, height());
    painter.scale(1, -1);
    centerOriginInRect(painter, QRectF(0, 0, width(), height()));
    drawWhitePaper(painter);
    drawImage(painter);
}

void WatermarkView::drawWhitePaper(QPainter& painter) {
    const double sheetWidth = SheetWidth(orientation);
    const QPointF bounds(-width() / 2.0, -height() / 2.0);
    // In a view 200 wide, a sheet of 120 starts 41 from the left edge: half of the spare 80, plus
    // 1.
    const QPointF origin =
        bounds + QPointF(static_cast<float>((width() - sheetWidth) * 0.5) + 1,
                         static_cast<float>((height() - kSheetHeight) * 0.5) + 1);
    // The black stays visible as a border 1 wide, because the white is inset by 1 on each side.
    painter.fillRect(QRectF(origin, QSizeF(sheetWidth, kSheetHeight)), Qt::black);
    clipRect_ = QRectF(origin + QPointF(1, 1), QSizeF(sheetWidth - 2, kSheetHeight - 2));
    painter.fillRect(clipRect_, Qt::white);
}

void WatermarkView::drawImage(QPainter& painter) {
    const watermarkDrawData* data = watermarkViewDrewDataPtr;
    if (data == nullptr || image().isNull() || (data->wmType != 0 && data->wmType != 1)) return;
    const QRectF source(QPointF(0, 0), QSizeF(image().size()));
    const QRectF destination = centerRect_onPoint(source, QPointF(0, 0));
    // Clipped before the transform is combined in, so the clip stays with the sheet while the
    // image moves.
    painter.setClipRect(clipRect_);
    painter.setTransform(transform_, true);
    // The image's rows run downwards: turned back upright about the origin.
    painter.scale(1, -1);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A picture is drawn opaque; for text a density of 30 gives an opacity of 0.3.
    painter.setOpacity(data->wmType == 1 ? 1.0 : data->wmDensity / 100.0);
    painter.drawImage(destination, image(), source);
}

}  // namespace trav::watermark
