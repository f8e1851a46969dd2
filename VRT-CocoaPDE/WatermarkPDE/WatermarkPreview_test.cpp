// The edit window's preview: the paper ratio and size search, the transform that places,
// turns or scales the watermark, and the sheet with the text blended at its density.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <cmath>

#include "VRT-CocoaPDE/WatermarkPDE/ViewGeometry.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFonts.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkSizeSearch.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/PreviewWindow.h"

namespace trav::watermark {
namespace {

using testing::PreviewValues;
using testing::PreviewWindow;

// The search step by step: the sizes in turn from 2 until one stops.
template <class Width>
int LinearSearch(int F, std::int64_t R, Width&& width) {
    // A ratio below 1 counts as 1, which also avoids dividing by 0 for an empty paper.
    const double ratio = static_cast<double>(std::max<std::int64_t>(R, 1));
    // The target is never narrower than size 2, so the smallest size can match at once.
    const std::int64_t target = std::max(WholeWidth(width(F) / ratio), WholeWidth(width(2)));
    int s = 2;
    // Below 3 there is no size between 2 and F to try.
    if (F < 3) return s;
    for (;;) {
        // Whole widths are compared, and the first size whose step up to the next one spans the
        // target wins.
        if (WholeWidth(width(s)) <= target && target <= WholeWidth(width(s + 1))) return s;
        ++s;
        // Reaching the last step returns F without testing F - 1, and this also ends the loop when
        // no size matches.
        if (s + 1 >= F) return F;
    }
}

TEST(WatermarkPreviewTest, PaperRatioAndSizeSearch) {
    EXPECT_EQ(PreviewPaperRatio(612, false), 5);
    EXPECT_EQ(PreviewPaperRatio(595, false), 4);
    EXPECT_EQ(PreviewPaperRatio(842, true), 3);
    EXPECT_EQ(PreviewPaperRatio(0, false), 0);

    struct Case {
        int F;
        std::int64_t R;
        double perPoint;  // width = perPoint x size
        int expected;
    };
    // In the row {10, 1, 10} the target is 100. Size 8 spans only 80 to 90, and at 9 the loop
    // returns 10 untested, although 90 to 100 would fit. With ratio 500 the quotient 0.6 is lifted
    // to width(2) = 8.33, whole part 8, so 2 matches.
    const Case cases[] = {
        {72, 5, 300.0 / 72, 14},  // target 60: width(14) = 58.3, width(15) = 62.5
        {72, 5, 4.99, 14},        // integer parts: 69 <= 71 <= 74
        {2, 5, 10, 2},            // 2 and below drawn at 2
        {1, 5, 10, 2},
        {0, 5, 10, 2},
        {10, 1, 10, 10},  // none stops before s + 1 reaches F
        {600, 1, 3, 600},
        {72, 0, 300.0 / 72, 72},   // an empty paper counts as ratio 1
        {72, 500, 300.0 / 72, 2},  // the target never falls below width(2)
    };
    for (const Case& c : cases) {
        // Counting the measurements rules out a stepwise search: for F = 600 that would need
        // hundreds of widths, while 14 are allowed.
        int calls = 0;
        const int size = SearchPreviewFontSize(c.F, c.R, [&](int s) {
            ++calls;
            return c.perPoint * s;
        });
        EXPECT_EQ(size, c.expected) << c.F << " " << c.R << " " << c.perPoint;
        EXPECT_LE(calls, 14);
        const auto linear = [&](int s) { return c.perPoint * s; };
        // The reference is held to the same expected sizes, so the next test can rely on it where
        // no sizes are written down.
        EXPECT_EQ(LinearSearch(c.F, c.R, linear), c.expected) << c.F << " " << c.R;
    }
}

TEST(WatermarkPreviewTest, SizeSearchGivesTheStepwiseSizeWithRealFontWidths) {
    // Real advances need not grow evenly with the size, unlike the straight lines above, so the
    // two searches are compared with each other.
    QFont font = watermarkFont(QStringLiteral("Courier"), 12);
    for (const QString& text :
         {QStringLiteral("ABC"), QStringLiteral("CONFIDENTIAL"), QStringLiteral("i")}) {
        // The captured font is resized on each call, so the result depends on s alone and not on
        // the order in which sizes are tried.
        const auto width = [&](int s) {
            font.setPointSizeF(s);
            return QFontMetricsF(font).horizontalAdvance(text);
        };
        // 3 is the smallest F that enters the search loop.
        for (const int F : {3, 4, 7, 20, 72, 150, 600}) {
            for (const std::int64_t R : {1, 2, 3, 4, 5, 12}) {
                EXPECT_EQ(SearchPreviewFontSize(F, R, width), LinearSearch(F, R, width))
                    << text.toStdString() << " " << F << " " << R;
            }
        }
    }
}

TEST(WatermarkPreviewTest, GeometryHelpers) {
    // Only the size of the rectangle counts: 1 - 20 = -19 and 2 - 5 = -3, whatever its old corner
    // was.
    EXPECT_EQ(centerRect_onPoint(QRectF(5, 5, 40, 10), QPointF(1, 2)), QRectF(-19, -3, 40, 10));
    QTransform shear;
    shearXBy_yBy(shear, 0.5f, 0.25f);
    // Each coordinate gains a share of the other: 2 + 2 = 4 and 4 + 0.5 = 4.5. The factors are
    // exact in binary, so equality can be tested.
    EXPECT_EQ(shear.map(QPointF(2, 4)), QPointF(2 + 4 * 0.5, 4 + 2 * 0.25));
    // More shear is piled on so that the reset has a clearly changed matrix to clear.
    shearXBy(shear, 1);
    shearYBy(shear, 1);
    EXPECT_TRUE(resetToIdentityMatrix(shear).isIdentity());
}

// The view drawn once, so its sheet rectangle is laid out.
QImage drawn(PreviewWindow& window) {
    // The control data is taken over first; the grab then paints at a fixed window size, and RGB32
    // gives the pixel checks a known format.
    window.preview().Update();
    window.window().resize(300, 400);
    return window.view().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(WatermarkPreviewTest, PositionAtTheMaximumPutsTheTextCentreOnTheSheetEdge) {
    for (const std::uint16_t orientation : {1, 2, 3, 4}) {
        PreviewValues values;
        values.orientation = orientation;
        // Opposite extremes on the two axes, so a swapped axis or a lost sign would show in the
        // centre.
        values.horizontal = values.horizontalMaximum;
        values.vertical = -values.verticalMaximum;
        PreviewWindow window(values);
        // Called for the layout it causes; the image is not needed here.
        drawn(window);
        const bool landscape = orientation % 2 == 0;
        // The origin of the text's own coordinates is its centre, so mapping (0, 0) shows where
        // the text lands.
        const QPointF centre = window.view().transform().map(QPointF(0, 0));
        EXPECT_NEAR(centre.x(), landscape ? 110 : 60, 1e-4) << orientation;
        EXPECT_NEAR(centre.y(), -75, 1e-4) << orientation;
        EXPECT_EQ(window.view().clipRect().right(), landscape ? 110 : 60);
        // The clip is 2 smaller than twice the half extents 110, 60 and 75: 218, 118 and 148.
        EXPECT_EQ(window.view().clipRect().width(), landscape ? 218 : 118);
        EXPECT_EQ(window.view().clipRect().height(), 148);
        EXPECT_EQ(window.preview().drawData().wmType, 0);
        EXPECT_EQ(window.preview().drawData().wmDensity, 25);
        // Turned by the angle: the text's own x axis runs at 45 degrees.
        const QPointF axis = window.view().transform().map(QPointF(1, 0)) - centre;
        // atan2 gives radians, hence the factor; using a direction makes the check independent of
        // any scale in the transform.
        EXPECT_NEAR(std::atan2(axis.y(), axis.x()) * 180 / M_PI, 45, 1e-3);
    }
}

TEST(WatermarkPreviewTest, PictureModeAppliesOnlyTheScale) {
    PreviewValues values;
    values.type = 1;
    // A shift that picture mode must ignore: dx is expected to stay 0 below.
    values.horizontal = 30;
    values.scale = 250;
    PreviewWindow window(values);
    ASSERT_TRUE(window.preview().GetCtrlDataFromMapItems());
    const QTransform& transform = window.view().transform();
    // The scale of 250 becomes 0.5 on both axes, and a zero m12 shows that no turn was applied.
    EXPECT_FLOAT_EQ(transform.m11(), 0.5f);
    EXPECT_FLOAT_EQ(transform.m22(), 0.5f);
    EXPECT_EQ(transform.m12(), 0);
    EXPECT_EQ(transform.dx(), 0);
    EXPECT_EQ(window.preview().drawData().wmType, 1);
}

TEST(WatermarkPreviewTest, TextIsBlendedAtItsDensityInsideTheSheetOnly) {
    PreviewValues values;
    values.text = "MMMM";
    values.angle = 0;
    // A large size makes sure that enough pixels lie wholly inside the letters.
    values.fontSize = 600;
    values.color = QColor(0, 0, 255);
    PreviewWindow window(values);
    const QImage image = drawn(window);
    ASSERT_FALSE(window.preview().drawData().waterMarkImage.isNull());
    int blended = 0, opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // At density 25, blue over white leaves 255 * 0.75 = 191 in red and green while blue
            // stays at 255; the margin of 2 absorbs rounding.
            if (std::abs(c.red() - 191) <= 2 && std::abs(c.green() - 191) <= 2 && c.blue() >= 253)
                ++blended;
            if (c == QColor(0, 0, 255)) ++opaque;
        }
    }
    EXPECT_GT(blended, 50);
    // A single pixel of pure blue would mean the text was painted at full strength somewhere.
    EXPECT_EQ(opaque, 0);

    PreviewValues empty = values;
    empty.text.clear();
    PreviewWindow blank(empty);
    // With no text the control reports failure and the view holds no image, so nothing from an
    // earlier state is drawn.
    EXPECT_FALSE(blank.preview().GetCtrlDataFromMapItems());
    EXPECT_TRUE(blank.view().image().isNull());
}

}  // namespace
}  // namespace trav::watermark
