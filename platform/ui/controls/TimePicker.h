// A time-of-day picker shown "HH:mm" whose value is a point in time (seconds since 1970): the
// hours and minutes typed replace those of the kept day, in local time.
#pragma once

#include <QTimeEdit>
#include <ctime>
#include <functional>

namespace platform::ui {

class TimePicker : public QTimeEdit {
public:
    explicit TimePicker(QWidget* parent = nullptr);
    std::time_t dateValue() const { return value_; }
    void setDateValue(std::time_t value);
    void setAction(std::function<void(TimePicker&)> action) { action_ = std::move(action); }

private:
    void takeTime(const QTime& time);

    std::time_t value_ = 0;
    bool showing_ = false;
    std::function<void(TimePicker&)> action_;
};

}  // namespace platform::ui
