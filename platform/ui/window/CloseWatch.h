// Calls back with the object when it (a window, or anything under an application-wide filter) is
// about to close (its close event), whatever then becomes of it.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

namespace platform::ui {

class CloseWatch final : public QObject {
public:
    explicit CloseWatch(std::function<void(QObject&)> closing) : closing_(std::move(closing)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) closing_(*watched);
        return false;
    }

private:
    std::function<void(QObject&)> closing_;
};

}  // namespace platform::ui
