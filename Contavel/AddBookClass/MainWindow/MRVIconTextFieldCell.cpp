/*
 * Lays out and paints a cell whose left strip holds an image and whose remaining width holds one
 * line of text. The frame is split into an image part and a text part, and the title, editing,
 * size and drawing calculations build on these two, so they agree on where text starts. The strip
 * is reserved whether or not an image is set. Painting uses a redrawn copy of the image, made at
 * the first draw and dropped when another image is set.
 */
#include "Contavel/AddBookClass/MainWindow/MRVIconTextFieldCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// The base text cell's inset of its title from the left edge.
constexpr double kTitleInset = 2.0;
}  // namespace

MRVIconTextFieldCell MRVIconTextFieldCell::fromLayout() {
    MRVIconTextFieldCell cell;
    cell.setImageSize({16, 16});
    return cell;
}

void MRVIconTextFieldCell::setImage(Image image) {
    // Pointers are compared, not pixels, so setting the same image again keeps the prepared copy.
    if (image == image_) return;
    image_ = std::move(image);
    flipped_.reset();
}

QRectF MRVIconTextFieldCell::imagePartForBounds(const QRectF& frame) const {
    return {frame.x(), frame.y(), std::min(imageSize_.width(), frame.width()), frame.height()};
}

QRectF MRVIconTextFieldCell::textPartForBounds(const QRectF& frame) const {
    if (frame.width() <= imageSize_.width()) return {};
    return {frame.x() + imageSize_.width(), frame.y(), frame.width() - imageSize_.width(),
            frame.height()};
}

QRectF MRVIconTextFieldCell::imageRectForBounds(const QRectF& frame) const {
    QRectF part = imagePartForBounds(frame);
    if (part.height() > imageSize_.height()) {
        // Rounding up gives a whole offset: a 21 high frame and a 16 high image leave 5 spare, so
        // 2.5 becomes 3 above and 2 remain below.
        const float lift = std::ceil(static_cast<float>((part.height() - imageSize_.height()) / 2));
        part.moveTop(part.y() + lift);
        part.setHeight(imageSize_.height());
    }
    return part;
}

QRectF MRVIconTextFieldCell::titleRectForBounds(const QRectF& frame) const {
    const QRectF text = textPartForBounds(frame);
    if (text.isEmpty()) return text;
    // The limit stops the left edge from passing the right one: a text part 1 wide gives an empty
    // title, not a negative width.
    return text.adjusted(std::min(kTitleInset, text.width()), 0, 0, 0);
}

QSizeF MRVIconTextFieldCell::cellSizeForBounds(const QRectF& frame, const std::string& text,
                                               const QFont& font) const {
    const QFontMetricsF metrics(font);
    const QRectF textPart = textPartForBounds(frame);
    const double textWidth = metrics.horizontalAdvance(QString::fromStdString(text)) + kTitleInset;
    // Without a text part there is no width to limit to, so the text's full width counts.
    const double width = std::min(textWidth, textPart.isEmpty() ? textWidth : textPart.width());
    return {width + imageSize_.width(), std::max(metrics.height(), imageSize_.height())};
}

void MRVIconTextFieldCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame,
                                                 const std::string& text,
                                                 const QColor& textColor) const {
    if (image_ && !image_->isNull()) {
        if (!flipped_) flipped_ = std::make_shared<const QImage>(flipImage(*image_));
        QRectF target = imageRectForBounds(frame);
        // A frame lower or narrower than the image has cut the rectangle. The full size is
        // restored so that the image is not squeezed.
        target.setSize(imageSize_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(target, *flipped_, QRectF(QPointF(0, 0), flipped_->size()));
    }
    const QRectF title = titleRectForBounds(frame);
    if (title.isEmpty() || text.empty()) return;
    painter.setPen(textColor);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(text));
}

QImage MRVIconTextFieldCell::flipImage(const QImage& image) {
    // Qt's painters already grow y downwards, so drawing the image at the origin of the new one
    // keeps it upright for the rows that draw it.
    QImage copy(image.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, which would show through the transparent parts of the
    // image.
    copy.fill(Qt::transparent);
    QPainter painter(&copy);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QPointF(0, 0), image, QRectF(QPointF(0, 0), image.size()));
    return copy;
}
