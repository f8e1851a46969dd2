// A text cell that draws a small image left of its text: the source tree's labels and the
// record list's type and group columns. The image is centred vertically in its reserved width;
// text, editing and selection stay right of it.
#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <string>

class QPainter;

class MRVIconTextFieldCell {
public:
    using Image = std::shared_ptr<const QImage>;

    // A cell made in code reserves nothing until its image size is set.
    MRVIconTextFieldCell() = default;
    // A cell as the window layouts make it: 16 by 16.
    static MRVIconTextFieldCell fromLayout();
    // Copies share the image.
    MRVIconTextFieldCell(const MRVIconTextFieldCell&) = default;
    MRVIconTextFieldCell& operator=(const MRVIconTextFieldCell&) = default;

    QSizeF imageSize() const { return imageSize_; }
    void setImageSize(QSizeF size) { imageSize_ = size; }
    const Image& image() const { return image_; }
    void setImage(Image image);

    QRectF imagePartForBounds(const QRectF& frame) const;
    // Empty when the frame is no wider than the image.
    QRectF textPartForBounds(const QRectF& frame) const;
    QRectF imageRectForBounds(const QRectF& frame) const;
    QRectF titleRectForBounds(const QRectF& frame) const;
    // The text's size in the text part, widened by the image and at least as tall as it.
    QSizeF cellSizeForBounds(const QRectF& frame, const std::string& text, const QFont& font) const;
    // Where the field editor goes when the cell is edited or its text selected.
    QRectF editFrameForBounds(const QRectF& frame) const { return textPartForBounds(frame); }

    void drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const std::string& text,
                               const QColor& textColor) const;

    // A copy of the image drawn with y growing downwards, as list and tree rows draw, so it
    // shows upright there.
    static QImage flipImage(const QImage& image);

private:
    QSizeF imageSize_{0, 0};
    Image image_;
    // The flipped copy, made once per image.
    mutable std::shared_ptr<const QImage> flipped_;
};
