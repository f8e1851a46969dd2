#include "platform/ui/controls/TextField.h"

#include <QValidator>

namespace platform::ui {

bool Formatter::
    isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
        std::string& partial, TextRange& selection, const std::string& original,
        TextRange originalSelection, std::string* error) const {
    (void)original, (void)originalSelection;
    std::optional<std::string> replacement;
    if (isPartialStringValid_newEditingString_errorDescription(partial, &replacement, error)) {
        return true;
    }
    if (replacement) {
        partial = *replacement;
        selection = TextRange{partial.size(), 0};
    }
    return false;
}

// QLineEdit asks its validator about every proposed text: the formatter answers.
class TextField::Gate final : public QValidator {
public:
    explicit Gate(TextField& field) : field_(field) {}

    State validate(QString& input, int& pos) const override {
        const Formatter* formatter = field_.formatter_;
        if (formatter == nullptr) return Acceptable;
        std::string partial = input.toStdString();
        const std::string proposed = partial;
        TextRange selection{static_cast<std::size_t>(input.left(pos).toUtf8().size()), 0};
        const std::string original = field_.text().toStdString();
        const TextRange originalSelection{static_cast<std::size_t>(
                                              field_.text().left(field_.cursorPosition()).toUtf8().size()),
                                          0};
        std::string error;
        const bool accepted =
            formatter
                ->isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
                    partial, selection, original, originalSelection, &error);
        if (!accepted && field_.delegate_ != nullptr) {
            field_.delegate_->control_didFailToValidatePartialString_errorDescription(field_,
                                                                                       proposed, error);
        }
        if (partial != proposed) {
            // The formatter's own text (a trimmed one) takes the place of the typed one.
            input = QString::fromStdString(partial);
            const QByteArray bytes = input.toUtf8();
            pos = QString::fromUtf8(bytes.left(static_cast<int>(
                                        std::min<std::size_t>(selection.location, bytes.size()))))
                      .size();
            return Acceptable;
        }
        return accepted ? Acceptable : Invalid;
    }

private:
    TextField& field_;
};

TextField::TextField(QWidget* parent, bool secure) : QLineEdit(parent) {
    if (secure) setEchoMode(QLineEdit::Password);
    QObject::connect(this, &QLineEdit::textEdited, [this] {
        if (delegate_ != nullptr) delegate_->controlTextDidChange(*this);
    });
}

TextField::~TextField() { setValidator(nullptr); }

void TextField::setStringValue(const std::string& value) {
    if (formatter_ != nullptr) {
        if (auto shown = formatter_->stringForObjectValue(value)) {
            setText(QString::fromStdString(*shown));
            return;
        }
    }
    setText(QString::fromStdString(value));
}

void TextField::setFormatter(const Formatter* formatter) {
    formatter_ = formatter;
    if (!gate_) gate_ = std::make_unique<Gate>(*this);
    setValidator(formatter != nullptr ? gate_.get() : nullptr);
}

std::optional<std::string> TextField::objectValue() const {
    if (formatter_ == nullptr) return stringValue();
    std::string value;
    std::string error;
    if (!formatter_->getObjectValue_forString_errorDescription(&value, stringValue(), &error)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace platform::ui
