// A colour well: a swatch of its colour that opens the toolkit's colour panel when pressed. A
// colour chosen there becomes the well's and fires its action; a cancelled panel changes
// nothing. Colours are calibrated RGB with alpha.
#pragma once

#include <QColor>
#include <QPushButton>
#include <functional>

#include "platform/ui/window/ModalResponder.h"

namespace platform::ui {

class ColorWell : public QPushButton {
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // Shows the colour; no action fires.
    void setColor(const QColor& color);
    void setColorAction(std::function<void()> action) { action_ = std::move(action); }
    // Runs the colour panel modally on the well's colour (the modal responder may answer in
    // the user's place).
    void openColorPanel();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void takeChosenColor(const QColor& color);

    QColor color_{Qt::black};
    std::function<void()> action_;
};

PanelColor panelColorOf(const QColor& color);
QColor colorOfPanelColor(const PanelColor& color);

}  // namespace platform::ui
