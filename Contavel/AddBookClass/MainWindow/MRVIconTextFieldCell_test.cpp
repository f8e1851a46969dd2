// The icon text cell's geometry and drawing.
#include "Contavel/AddBookClass/MainWindow/MRVIconTextFieldCell.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// In the first case 4 of the 20 points are spare, so the image moves down 2, from 40 to 42, and
// the text starts at 10 + 16 = 26 with 84 left.
TEST(IconTextFieldCell, Geometry) {
    struct Case {
        const char* what;
        QRectF frame;
        QRectF image;
        QRectF text;
    } cases[] = {
        {"20-point row", {10, 40, 100, 20}, {10, 42, 16, 16}, {26, 40, 84, 20}},
        {"21-point row rounds up", {0, 0, 100, 21}, {0, 3, 16, 16}, {16, 0, 84, 21}},
        {"row lower than the image", {0, 5, 100, 12}, {0, 5, 16, 12}, {16, 5, 84, 12}},
        {"narrower than the image", {0, 0, 10, 20}, {0, 2, 10, 16}, {}},
        {"as wide as the image", {0, 0, 16, 16}, {0, 0, 16, 16}, {}},
    };
    const MRVIconTextFieldCell cell = MRVIconTextFieldCell::fromLayout();
    for (const Case& c : cases) {
        EXPECT_EQ(cell.imageRectForBounds(c.frame), c.image) << c.what;
        EXPECT_EQ(cell.textPartForBounds(c.frame), c.text) << c.what;
        EXPECT_EQ(cell.editFrameForBounds(c.frame), c.text) << c.what;
    }
    // The part is limited in width alone, so it keeps the full height of 20 where the image
    // rectangle has 16.
    EXPECT_EQ(cell.imagePartForBounds({0, 0, 10, 20}), QRectF(0, 0, 10, 20));
}

TEST(IconTextFieldCell, SizesCopiesAndTheReservedWidth) {
    MRVIconTextFieldCell made;
    EXPECT_EQ(made.imageSize(), QSizeF(0, 0));
    auto image = std::make_shared<const QImage>(16, 16, QImage::Format_ARGB32);
    made.setImageSize({32, 32});
    made.setImage(image);
    const MRVIconTextFieldCell copy = made;
    EXPECT_EQ(copy.imageSize(), QSizeF(32, 32));
    EXPECT_EQ(copy.image().get(), image.get());
    // Without an image the text still starts after the reserved width.
    MRVIconTextFieldCell plain = MRVIconTextFieldCell::fromLayout();
    // The bound is the reserved width without the title inset, so the inset can change without
    // breaking the test.
    EXPECT_GE(plain.titleRectForBounds({0, 0, 100, 20}).left(), 16.0);
    const QFont font;
    // The frame is only 10 high, but the height comes from the font and the image.
    const QSizeF size = plain.cellSizeForBounds({0, 0, 500, 10}, "Fax", font);
    EXPECT_GE(size.height(), 16.0);
    EXPECT_GT(size.width(), 16.0);
}

TEST(IconTextFieldCell, DrawsTheImageUprightInItsRectangle) {
    // Top half red, bottom half blue: upright when red stays on top.
    QImage source(16, 16, QImage::Format_ARGB32);
    source.fill(Qt::blue);
    // The temporary painter ends with this statement, before the image is copied below.
    QPainter(&source).fillRect(0, 0, 16, 8, Qt::red);
    MRVIconTextFieldCell cell = MRVIconTextFieldCell::fromLayout();
    cell.setImage(std::make_shared<const QImage>(source));
    QImage row(100, 20, QImage::Format_ARGB32);
    row.fill(Qt::white);
    {
        // The block ends the painter before the row's pixels are read.
        QPainter painter(&row);
        cell.drawInteriorWithFrame(painter, {0, 0, 100, 20}, "Text", Qt::black);
    }
    // The image covers y 2 to 17 of the 20 high row, so 1 and 18 are background, 3 is in the red
    // half and 16 in the blue one.
    EXPECT_EQ(row.pixel(8, 1), qRgb(255, 255, 255));
    EXPECT_EQ(row.pixel(8, 3), qRgb(255, 0, 0));
    EXPECT_EQ(row.pixel(8, 16), qRgb(0, 0, 255));
    EXPECT_EQ(row.pixel(8, 18), qRgb(255, 255, 255));
}

}  // namespace
