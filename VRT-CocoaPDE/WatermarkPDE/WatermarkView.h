// The preview view of the watermark edit window: a sheet of paper drawn to the proportions of
// the page orientation, with the watermark image on it, moved by its transform and blended at
// its density. Drawing works in the sheet's own coordinates: the origin at the centre of the
// view, y upwards.
#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <cstdint>

#include "platform/ui/controls/ImageView.h"

namespace trav::watermark {

// What the preview control hands the view.
struct watermarkDrawData {
    std::int32_t wmType = 0;        // 0 text, 1 picture
    std::int32_t wmDensity = 0;     // percent (text only)
    std::int32_t wmHorizontal = 0;  // tenths of an inch (text only)
    std::int32_t wmVirtical = 0;    // tenths of an inch (text only)
    QImage waterMarkImage;          // the rendered text (text only)
};

class WatermarkView final : public platform::ui::ImageView {
public:
    // initWithFrame: an identity transform.
    explicit WatermarkView(QWidget* parent = nullptr);

    void setTransform(const QTransform& transform);
    const QTransform& transform() const { return transform_; }
    // Keeps the record (not owned) when there is one and redraws.
    void setViewParmAndDraw(const watermarkDrawData* data);
    void setOrientation(std::uint16_t value) { orientation = value; }
    std::uint16_t getOrientation() const { return orientation; }
    std::int32_t tag() const { return viewTag; }
    // Also the view's tag in its window, by which the window finds it.
    void setViewTag(std::int32_t value);
    // The white of the sheet at the last drawing, in the sheet's coordinates.
    const QRectF& clipRect() const { return clipRect_; }

    // The sheet's width for an orientation: 220 in landscape, 120 otherwise; 150 high.
    static double SheetWidth(std::uint16_t orientation);

private:
    void drawRect(QPainter& painter);
    void drawWhitePaper(QPainter& painter);
    void drawImage(QPainter& painter);

    QTransform transform_;
    std::uint16_t orientation = 1;
    std::int32_t viewTag = 0;
    QRectF clipRect_;
    const watermarkDrawData* watermarkViewDrewDataPtr = nullptr;
};

}  // namespace trav::watermark
