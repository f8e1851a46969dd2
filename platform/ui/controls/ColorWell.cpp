/*
 * Shows a colour on a push button and lets the user change it in a modal panel. A click leads to
 * openColorPanel, where the modal responder may answer first and a QColorDialog runs otherwise.
 * Both ways end in takeChosenColor, which stores the colour and fires the action, whereas setColor
 * called by the program just stores and repaints.
 */
#include "platform/ui/controls/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <algorithm>

#include "platform/ui/window/Application.h"

namespace platform::ui {

PanelColor panelColorOf(const QColor& color) {
    return PanelColor{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

QColor colorOfPanelColor(const PanelColor& color) {
    // Holds components to the unit range: a red of 2 becomes 1 and a green of -1 becomes 0.
    const auto unit = [](double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue),
                            unit(color.alpha));
}

ColorWell::ColorWell(QWidget* parent) : QPushButton(parent) {
    setMinimumSize(44, 24);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { openColorPanel(); });
}

void ColorWell::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ColorWell::takeChosenColor(const QColor& color) {
    if (!color.isValid()) return;
    // The colour is stored before the action runs, so the action reads the new one.
    setColor(color);
    if (action_) action_();
}

void ColorWell::openColorPanel() {
    Application& app = Application::sharedApplication();
    if (ModalResponder* responder = app.modalResponder()) {
        if (const std::optional<ColorAnswer> answer =
                responder->answerColorPanel(panelColorOf(color_))) {
            if (answer->response == ModalResponseOK) {
                takeChosenColor(colorOfPanelColor(answer->color));
            }
            // A responder's answer of any kind ends here, so a cancel does not go on to open the
            // dialog.
            return;
        }
    }
    QColorDialog dialog(color_, window());
    dialog.setOption(QColorDialog::ShowAlphaChannel);
    // Closing the dialog ends the modal run below, with the code that run returns.
    QObject::connect(&dialog, &QDialog::finished, [&app](int result) {
        app.stopModalWithCode(result == QDialog::Accepted ? ModalResponseOK : ModalResponseCancel);
    });
    if (app.runModalForWindow(dialog) == ModalResponseOK) {
        takeChosenColor(dialog.currentColor());
    }
}

void ColorWell::paintEvent(QPaintEvent* event) {
    // The button is drawn first, as it would otherwise cover the swatch.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    painter.fillRect(swatch, color_);
    painter.setPen(isEnabled() ? Qt::black : Qt::gray);
    // A one-pixel pen draws one pixel beyond the rectangle's size. At 44 by 24 the swatch is 32 by
    // 14, and a 31 by 13 outline ends exactly on its edge.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

}  // namespace platform::ui
