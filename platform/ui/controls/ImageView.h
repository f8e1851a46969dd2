// An image view: shows its image scaled into its bounds, or lets its owner draw the whole view
// through a draw hook (the view's drawing, with the image at hand).
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QPainter;

namespace platform::ui {

class ImageView : public QWidget {
public:
    // Draws the view; `dirty` is the part to redraw, in the view's coordinates.
    using DrawHook = std::function<void(ImageView& view, QPainter& painter, const QRectF& dirty)>;

    explicit ImageView(QWidget* parent = nullptr);

    void setImage(QImage image);
    const QImage& image() const { return image_; }
    // Replaces the plain drawing; an empty hook brings it back.
    void setDrawHook(DrawHook hook);
    // The plain drawing: the image scaled to fit the bounds, centred, its proportions kept.
    void drawImageInBounds(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    DrawHook hook_;
};

}  // namespace platform::ui
