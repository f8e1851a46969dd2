/*
 * Paints an image, or hands the painting to a hook, which may itself call drawImageInBounds; each
 * setter stores its value and schedules a repaint.
 */
#include "platform/ui/controls/ImageView.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform::ui {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void ImageView::setDrawHook(DrawHook hook) {
    hook_ = std::move(hook);
    update();
}

void ImageView::drawImageInBounds(QPainter& painter) const {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    QSizeF size = image_.size();
    // A 10 x 10 image in a 40 x 20 view becomes 20 x 20, and the target then starts at x = 10, y =
    // 0.
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter.drawImage(target, image_);
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (hook_) {
        hook_(*this, painter, QRectF(event->rect()));
    } else {
        drawImageInBounds(painter);
    }
}

}  // namespace platform::ui
