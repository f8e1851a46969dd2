// The keys of a panel, sheet or alert while it runs: Escape presses its Cancel button and
// Return (or Enter) its default button, wherever the focus is in it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

class PanelKeys final : public QObject {
public:
    explicit PanelKeys(QWidget& panel);
    ~PanelKeys() override;
    PanelKeys(const PanelKeys&) = delete;
    PanelKeys& operator=(const PanelKeys&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> panel_;
};

}  // namespace platform::ui
