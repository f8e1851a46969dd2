// A text field over QLineEdit (secure variant: characters hidden) with a formatter that sees the
// whole proposed text and a delegate told of changes and of refused edits.
#pragma once

#include <QLineEdit>
#include <memory>
#include <string>

#include "platform/ui/controls/Formatter.h"

namespace platform::ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual void controlTextDidChange(TextField&) {}
    virtual void control_didFailToValidatePartialString_errorDescription(
        TextField&, const std::string& partial, const std::string& error) {
        (void)partial, (void)error;
    }
};

class TextField : public QLineEdit {
public:
    explicit TextField(QWidget* parent = nullptr, bool secure = false);
    ~TextField() override;

    std::string stringValue() const { return text().toStdString(); }
    void setStringValue(const std::string& value);
    // Not owned.
    void setFormatter(const Formatter* formatter);
    const Formatter* formatter() const { return formatter_; }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
    TextFieldDelegate* delegate() const { return delegate_; }
    // The finished text as the formatter's value; none when the formatter refuses it.
    std::optional<std::string> objectValue() const;

private:
    class Gate;
    const Formatter* formatter_ = nullptr;
    TextFieldDelegate* delegate_ = nullptr;
    std::unique_ptr<Gate> gate_;
};

}  // namespace platform::ui
