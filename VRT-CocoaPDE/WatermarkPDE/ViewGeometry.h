// Geometry the watermark views share: a rectangle centred on a point, the view origin moved to
// a rectangle's centre, and shears of an affine transform.
#pragma once

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace trav::watermark {

// The rectangle of the same size (taken in single precision) whose centre is the point.
QRectF centerRect_onPoint(const QRectF& rect, const QPointF& point);
// Moves the painter's origin to the rectangle's centre.
void centerOriginInRect(QPainter& painter, const QRectF& rect);

// Appends a shear: 1 on the diagonal, y second in the first row, x first in the second row.
QTransform& shearXBy_yBy(QTransform& transform, float x, float y);
QTransform& shearXBy(QTransform& transform, float x);
QTransform& shearYBy(QTransform& transform, float y);
QTransform& resetToIdentityMatrix(QTransform& transform);

}  // namespace trav::watermark
