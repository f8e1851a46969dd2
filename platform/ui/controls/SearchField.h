// A search field that sends its action with its text on every change.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace platform::ui {

class SearchField : public QLineEdit {
public:
    explicit SearchField(QWidget* parent = nullptr);
    void setAction(std::function<void(const std::string&)> action) { action_ = std::move(action); }
    std::string stringValue() const { return text().toStdString(); }
    // Shows the text without sending the action.
    void setStringValue(const std::string& text);

private:
    std::function<void(const std::string&)> action_;
    bool showing_ = false;
};

}  // namespace platform::ui
