// A text field of several lines over QPlainTextEdit, with a formatter that sees the whole
// proposed text of every edit (a refused edit is undone) and a delegate asked about commands:
// Return ends editing unless the delegate performs "insertNewline:" itself.
#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

#include "platform/ui/controls/Formatter.h"

namespace platform::ui {

class TextArea;

class TextAreaDelegate {
public:
    virtual ~TextAreaDelegate() = default;
    // True when the delegate performed the command.
    virtual bool textArea_doCommandBySelector(TextArea&, std::string_view selector) {
        (void)selector;
        return false;
    }
    virtual void textArea_didFailToValidatePartialString_errorDescription(
        TextArea&, const std::string& partial, const std::string& error) {
        (void)partial, (void)error;
    }
};

class TextArea : public QPlainTextEdit {
public:
    explicit TextArea(QWidget* parent = nullptr);

    std::string stringValue() const { return toPlainText().toStdString(); }
    void setStringValue(const std::string& value);
    // Not owned.
    void setFormatter(const Formatter* formatter) { formatter_ = formatter; }
    const Formatter* formatter() const { return formatter_; }
    void setDelegate(TextAreaDelegate* delegate) { delegate_ = delegate; }
    // A line break at the cursor, through the formatter like any typed text.
    void insertNewlineIgnoringFieldEditor();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void checkEdit();
    // The cursor's position in UTF-8 bytes of the text.
    std::size_t cursorByte() const;

    const Formatter* formatter_ = nullptr;
    TextAreaDelegate* delegate_ = nullptr;
    QString accepted_;
    int acceptedCursor_ = 0;
    bool checking_ = false;
};

}  // namespace platform::ui
