/*
 * Keeps a point in time behind the shown hours and minutes: setDateValue shows one without sending
 * the action, and takeTime writes an edited time back into it.
 */
#include "platform/ui/controls/TimePicker.h"

namespace platform::ui {

TimePicker::TimePicker(QWidget* parent) : QTimeEdit(parent) {
    setDisplayFormat("HH:mm");
    connect(this, &QTimeEdit::timeChanged, this, [this](const QTime& time) { takeTime(time); });
}

void TimePicker::setDateValue(std::time_t value) {
    value_ = value;
    std::tm local{};
    localtime_r(&value_, &local);
    showing_ = true;
    setTime(QTime(local.tm_hour, local.tm_min));
    showing_ = false;
}

void TimePicker::takeTime(const QTime& time) {
    if (showing_) return;
    std::tm local{};
    localtime_r(&value_, &local);
    local.tm_hour = time.hour();
    local.tm_min = time.minute();
    // Lets mktime work out whether daylight saving holds at the new time, which can differ from
    // the old one within a day.
    local.tm_isdst = -1;
    value_ = std::mktime(&local);
    if (action_) action_(*this);
}

}  // namespace platform::ui
