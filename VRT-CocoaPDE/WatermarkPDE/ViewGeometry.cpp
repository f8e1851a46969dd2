/*
 * Small rectangle and transform helpers that work on what the caller hands them and keep no state;
 * the shear and reset functions change the transform in place and return the same object, so calls
 * can be nested.
 */
#include "VRT-CocoaPDE/WatermarkPDE/ViewGeometry.h"

namespace trav::watermark {

QRectF centerRect_onPoint(const QRectF& rect, const QPointF& point) {
    const auto width = static_cast<float>(rect.width());
    const auto height = static_cast<float>(rect.height());
    return {point.x() - width / 2.0, point.y() - height / 2.0, width, height};
}

void centerOriginInRect(QPainter& painter, const QRectF& rect) {
    painter.translate(rect.x() + rect.width() / 2, rect.y() + rect.height() / 2);
}

// The shear stands on the left of the product, so points are sheared first and then pass through
// the earlier transform: with x = 0.5, (0, 10) becomes (5, 10) before that.
QTransform& shearXBy_yBy(QTransform& transform, float x, float y) {
    // QTransform keeps points as rows: m12 is the first row's second element.
    transform = QTransform(1, y, x, 1, 0, 0) * transform;
    return transform;
}

QTransform& shearXBy(QTransform& transform, float x) { return shearXBy_yBy(transform, x, 0); }

QTransform& shearYBy(QTransform& transform, float y) { return shearXBy_yBy(transform, 0, y); }

QTransform& resetToIdentityMatrix(QTransform& transform) {
    transform.reset();
    return transform;
}

}  // namespace trav::watermark
