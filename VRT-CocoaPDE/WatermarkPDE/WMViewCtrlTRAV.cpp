/*
 * Turns the edit window's current control values into a preview picture and a transform for the
 * view. Update drives it: GetCtrlDataFromMapItems clears the draw data, reads the text/picture
 * group from the host panel and takes either the picture or the text path, and the view is redrawn
 * only if that succeeds. Controls are found through the control map by tag, so a control missing
 * from the panel yields a default instead of stopping the preview. Paper size and orientation come
 * from the host, which is the parent panel seen as a WMPreviewHost.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WMViewCtrlTRAV.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSpinBox>
#include <cmath>
#include <cstring>

#include "VRT-CocoaPDE/WatermarkPDE/PrinterFontTable.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFontList.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFonts.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkSizeSearch.h"

namespace trav::watermark {

// The order must follow the MapItem enum, whose values index this array in MapControl. The entries
// are addresses of the tags, read only at lookup.
const WMControlMap kWMPreviewControlMap = {
    &wmEditWndTextRadioID,           &wmEditWndTextEditCtrlID,
    &wmEditWndColorSelectID,         &wmEditWndFontListCtrlID,
    &wmEditWndFontSizeLittleArrowID, &wmEditWndPictureNameEditCtrlID,
    &wmEditWndAngleLittleArrowID,    &wmEditWndDensityLittleArrowID,
    &wmEditWndScaleLittleArrowID,    &wmEditWndHorizontalLittleArrowID,
    &wmEditWndVirticalLittleArrowID, &wmEditWndInchRadioID,
    &wmEditWndChooseFileButID,
};

namespace {

// Half the sheet's width in portrait and in landscape, and half its height.
constexpr float kHalfPortraitWidth = 60;
constexpr float kHalfLandscapeWidth = 110;
constexpr float kHalfHeight = 75;

// Orientation values other than 2 and 4, including 0, count as portrait.
bool IsLandscape(std::uint16_t orientation) { return orientation == 2 || orientation == 4; }

}  // namespace

// Reading stops at the first null byte or after 255 bytes, so an unterminated block is not
// overrun. The result refers to the control's block without copying it, so it must not outlive
// that block.
std::string_view UIText(BaseControlTRAVWatermark& control) {
    const auto* block = reinterpret_cast<const char*>(control.GetValueFromUI());
    return block == nullptr ? std::string_view() : std::string_view(block, ::strnlen(block, 255));
}

void WMViewCtrlTRAV::WMViewCtrl_ControlMap_viewTag(WatermarkView* view, const WMControlMap* map,
                                                   std::int32_t tag) {
    CreateControl(view);
    wmControlMapItemPtr = map;
    if (view != nullptr) view->setViewTag(tag);
}

void WMViewCtrlTRAV::resetTransformations() {
    if (WatermarkView* shown = view()) shown->setTransform(QTransform());
}

// The base class result is returned unchanged; a missing view or host only skips setting the
// orientation.
bool WMViewCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    const bool done = BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    WMPreviewHost* host = Host();
    if (WatermarkView* shown = view(); shown != nullptr && host != nullptr) {
        shown->setOrientation(host->previewOrientation());
    }
    return done;
}

// Null when there is no parent panel or when the panel does not implement WMPreviewHost, so
// callers have to check.
WMPreviewHost* WMViewCtrlTRAV::Host() const {
    return dynamic_cast<WMPreviewHost*>(GetParentPanel());
}

BaseControlTRAVWatermark* WMViewCtrlTRAV::MapControl(MapItem item) const {
    if (wmControlMapItemPtr == nullptr || GetParentPanel() == nullptr) return nullptr;
    return GetParentPanel()->GetPanelControl((*wmControlMapItemPtr)[item]);
}

// An absent stepper is kept apart from one that reads 0: without a scale stepper the picture keeps
// its size, while a scale of 0 shrinks it to nothing.
std::optional<std::int32_t> WMViewCtrlTRAV::StepperValue(MapItem item) const {
    BaseControlTRAVWatermark* stepper = MapControl(item);
    if (stepper == nullptr) return std::nullopt;
    return BlockNumber(stepper->GetValueFromUI());
}

std::int32_t WMViewCtrlTRAV::StepperMaximum(MapItem item) const {
    BaseControlTRAVWatermark* stepper = MapControl(item);
    const auto* arrows =
        stepper ? qobject_cast<const QSpinBox*>(stepper->GetControlPtr()) : nullptr;
    // A maximum of 0 (an empty paper) would divide by zero: its values are 0 anyway.
    return arrows != nullptr && arrows->maximum() > 0 ? arrows->maximum() : 1;
}

// Returns false without a view, a host or a selected radio button, and for empty text; the view's
// transform then stays as it was. Selection 1 means picture, and other non-negative values mean
// text.
bool WMViewCtrlTRAV::GetCtrlDataFromMapItems() {
    WatermarkView* shown = view();
    WMPreviewHost* host = Host();
    if (shown == nullptr || host == nullptr) return false;
    watermarkDrawData_ = {};
    shown->setOrientation(host->previewOrientation());
    RadioGroupTRAVWatermark* group = host->getWMTextPictGroupPtr();
    const std::int32_t current = group != nullptr ? group->GetcurRadio() : -1;
    if (current < 0) return false;
    QTransform transform;
    if (current == 1) {
        GatherPicture(transform);
    } else if (!GatherText(transform)) {
        return false;
    }
    shown->setTransform(transform);
    return true;
}

void WMViewCtrlTRAV::GatherPicture(QTransform& transform) {
    watermarkDrawData_.wmType = 1;
    if (BaseControlTRAVWatermark* chooser = MapControl(kChooseFile)) chooser->GetValueFromUI();
    if (const auto scale = StepperValue(kScale)) {
        // A stepper value of 500 is full size, so 250 gives a factor of 0.5.
        const float factor = static_cast<float>(*scale) / 500.0f;
        transform.scale(factor, factor);
    }
}

bool WMViewCtrlTRAV::GatherText(QTransform& transform) {
    WatermarkView* shown = view();
    // Cleared at the start, so that a picture or an earlier text does not remain in the view if
    // this method gives up below.
    shown->setImage({});
    watermarkDrawData_.wmType = 0;
    watermarkDrawData_.wmHorizontal = StepperValue(kHorizontal).value_or(0);
    watermarkDrawData_.wmVirtical = StepperValue(kVertical).value_or(0);
    const auto hMax = static_cast<float>(StepperMaximum(kHorizontal));
    const auto vMax = static_cast<float>(StepperMaximum(kVertical));
    const PaperSize paper = Host()->previewPaperSize();
    const bool landscape = IsLandscape(shown->getOrientation());
    // Converts stepper units to preview units, so that the stepper's maximum lands on the sheet's
    // half width. In portrait with a maximum of 40, kx is 60 / 40 = 1.5 and a value of 20 moves
    // the text by 30.
    const float kx = (landscape ? kHalfLandscapeWidth : kHalfPortraitWidth) / hMax;
    const float ky = kHalfHeight / vMax;
    const std::int64_t ratio = PreviewPaperRatio(landscape ? paper.height : paper.width, landscape);
    // The translation is set before the rotation further down. Qt applies the later call to the
    // points first, so the text turns about its own origin and the offset itself is not rotated.
    transform.translate(static_cast<float>(watermarkDrawData_.wmHorizontal) * kx,
                        static_cast<float>(watermarkDrawData_.wmVirtical) * ky);
    watermarkDrawData_.wmDensity = StepperValue(kDensity).value_or(0);
    const int fontSize = StepperValue(kFontSize).value_or(0);

    const QString text = PreviewText();
    if (text.isEmpty()) {
        shown->setImage({});
        return false;
    }
    QFont font = PreviewFont(fontSize);
    // The measuring callback changes the captured font at each size it is asked about, so the font
    // must be set to the chosen size again after the search.
    const int size = SearchPreviewFontSize(fontSize, ratio, [&](int s) {
        font.setPointSizeF(s);
        return QFontMetricsF(font).horizontalAdvance(text);
    });
    font.setPointSizeF(size);
    const QFontMetricsF metrics(font);
    // Width and height are rounded up, so a fractional advance does not lose its last pixel
    // column.
    QImage image(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))),
                 static_cast<int>(std::ceil(metrics.height())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Zero width or a failed allocation gives a null image, which a painter cannot draw on. The
    // inner block also ends the painter before the image is passed on.
    if (!image.isNull()) {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(PreviewColor());
        // drawText expects the baseline, so the ascent as y puts the top of the line at the
        // image's upper edge.
        painter.drawText(QPointF(0, metrics.ascent()), text);
    }
    shown->setImage(image);
    watermarkDrawData_.waterMarkImage = image;
    if (const auto angle = StepperValue(kAngle)) transform.rotate(*angle);
    return true;
}

QFont WMViewCtrlTRAV::PreviewFont(int size) const {
    QString family;
    if (auto* fonts = dynamic_cast<WMFontListCtrlTRAV*>(MapControl(kFontList))) {
        const std::int32_t value = BlockNumber(fonts->GetValueFromUI());
        const std::vector<std::string>& names = fonts->getFontListArray();
        // The pop-up's value is 1-based: 3 picks names[2]. A value outside the list leaves the
        // family empty.
        if (value >= 1 && static_cast<std::size_t>(value) <= names.size()) {
            const std::string& name = names[static_cast<std::size_t>(value - 1)];
            // A printer font is drawn with the computer font that measures it; a name the table
            // lacks is used as the family itself.
            const PrinterFontRow* row = fontRowForDisplayName(name);
            family = QString::fromUtf8(row != nullptr ? row->measuringName : name.c_str());
        }
    }
    return watermarkFont(family, static_cast<float>(size));
}

QString WMViewCtrlTRAV::PreviewText() const {
    BaseControlTRAVWatermark* field = MapControl(kTextField);
    if (field == nullptr) return {};
    const std::string_view bytes = UIText(*field);
    const auto* fonts = dynamic_cast<const WMFontListCtrlTRAV*>(MapControl(kFontList));
    const auto length = static_cast<qsizetype>(bytes.size());
    // Font type 2 means the field's bytes are UTF-8. Otherwise each byte becomes one Latin-1
    // character, as it does when the font list is missing.
    return fonts != nullptr && fonts->getFontType() == 2
               ? QString::fromUtf8(bytes.data(), length)
               : QString::fromLatin1(bytes.data(), length);
}

QColor WMViewCtrlTRAV::PreviewColor() const {
    const auto* selector = dynamic_cast<const WMColorSource*>(MapControl(kColor));
    return selector != nullptr ? selector->previewColor() : QColor(Qt::black);
}

// Returns 0 whether or not anything was drawn. When gathering fails, setViewParmAndDraw is not
// called.
int WMViewCtrlTRAV::Update() {
    WatermarkView* shown = view();
    if (wmControlMapItemPtr != nullptr && shown != nullptr && GetCtrlDataFromMapItems()) {
        shown->setViewParmAndDraw(&watermarkDrawData_);
    }
    return 0;
}

}  // namespace trav::watermark
