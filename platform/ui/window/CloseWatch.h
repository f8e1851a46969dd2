// Calls back when a window is about to close (its close event), whatever then becomes of it.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

namespace platform::ui {

class CloseWatch final : public QObject {
public:
    explicit CloseWatch(std::function<void()> closing) : closing_(std::move(closing)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) closing_();
        return false;
    }

private:
    std::function<void()> closing_;
};

}  // namespace platform::ui
