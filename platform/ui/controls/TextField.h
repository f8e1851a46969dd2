// A text field over QLineEdit (secure variant: characters hidden) with a formatter that sees the
// whole proposed text and a delegate told of changes and of refused edits.
#pragma once

#include <QLineEdit>
#include <QValidator>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/Formatter.h"

namespace platform::ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual void controlTextDidChange(TextField&) {}
    virtual void control_didFailToValidatePartialString_errorDescription(TextField&,
                                                                         const std::string& partial,
                                                                         const std::string& error) {
        (void)partial, (void)error;
    }
};

// Asks a formatter about every proposed text of a line edit (the text field's own, or a combo
// box's); `refused` hears of each refusal with the proposed text and the formatter's reason.
class FormatterValidator final : public QValidator {
public:
    using Refused = std::function<void(const std::string& partial, const std::string& error)>;
    FormatterValidator(const QLineEdit& field, Refused refused);
    void setFormatter(const Formatter* formatter) { formatter_ = formatter; }
    const Formatter* formatter() const { return formatter_; }
    State validate(QString& input, int& pos) const override;

private:
    const QLineEdit& field_;
    const Formatter* formatter_ = nullptr;
    Refused refused_;
};

class TextField : public QLineEdit {
public:
    explicit TextField(QWidget* parent = nullptr, bool secure = false);
    ~TextField() override;

    std::string stringValue() const { return text().toStdString(); }
    void setStringValue(const std::string& value);
    // Not owned.
    void setFormatter(const Formatter* formatter);
    const Formatter* formatter() const { return gate_.formatter(); }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
    TextFieldDelegate* delegate() const { return delegate_; }
    // Input methods offer Latin text only (the field's checks still refuse any other).
    void setAcceptsOnlyRomanInput(bool only);
    bool acceptsOnlyRomanInput() const { return inputMethodHints().testFlag(Qt::ImhLatinOnly); }
    // The finished text as the formatter's value; none when the formatter refuses it.
    std::optional<std::string> objectValue() const;

private:
    TextFieldDelegate* delegate_ = nullptr;
    FormatterValidator gate_;
};

}  // namespace platform::ui
