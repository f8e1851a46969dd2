/*
 * Renders a view into an image and checks single pixels, first with the plain drawing, then with a
 * hook, then with the hook removed.
 */
#include "platform/ui/controls/ImageView.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

using platform::ui::ImageView;

QImage grab(ImageView& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(ImageViewTest, PlainDrawingFitsTheImageAndAHookDrawsInstead) {
    ImageView view;
    view.resize(40, 20);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    view.setImage(red);
    // A square image in a 40 x 20 view: 20 x 20 in the middle, the sides untouched.
    QImage shown = grab(view);
    EXPECT_EQ(shown.pixelColor(20, 10), QColor(Qt::red));
    EXPECT_NE(shown.pixelColor(2, 10), QColor(Qt::red));
    // The image covers x from 10 to 29, so this pixel is on its left edge and (2, 10) lies outside
    // it.
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::red));

    QRectF dirty;
    const ImageView* seen = nullptr;
    view.setDrawHook([&](ImageView& drawn, QPainter& painter, const QRectF& rect) {
        seen = &drawn;
        dirty = rect;
        painter.fillRect(rect, Qt::blue);
        EXPECT_EQ(drawn.image().size(), QSize(10, 10));
    });
    shown = grab(view);
    EXPECT_EQ(seen, &view);
    // Grabbing paints the whole view, so the dirty rectangle equals its bounds.
    EXPECT_EQ(dirty, QRectF(0, 0, 40, 20));
    EXPECT_EQ(shown.pixelColor(20, 10), QColor(Qt::blue));

    view.setDrawHook({});
    EXPECT_EQ(grab(view).pixelColor(20, 10), QColor(Qt::red));
}

}  // namespace
