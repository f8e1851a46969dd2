/*
 * Puts a formatter between typed text and a line edit. FormatterValidator is called by Qt with the
 * proposed text and cursor, asks the formatter, reports a refusal and may hand back replacement
 * text. TextField owns one as gate_, installs it only while a formatter is set, and passes
 * refusals and user edits on to its delegate. Values pass through the same formatter when shown
 * and when read back.
 */
#include "platform/ui/controls/TextField.h"

#include <QValidator>

namespace platform::ui {

// Default for formatters that only judge the text as a whole: it defers to the shorter check and
// ignores the original text and selection. A replacement counts only on refusal and puts the
// cursor at its end, so "abc" gives a selection at 3 of length 0.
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

FormatterValidator::FormatterValidator(const QLineEdit& field, Refused refused)
    : field_(field), refused_(std::move(refused)) {}

QValidator::State FormatterValidator::validate(QString& input, int& pos) const {
    if (formatter_ == nullptr) return Acceptable;
    std::string partial = input.toStdString();
    const std::string proposed = partial;
    // The formatter works in UTF-8 bytes, Qt in UTF-16 units: for "éa" with pos 1 the location is
    // 2.
    TextRange selection{static_cast<std::size_t>(input.left(pos).toUtf8().size()), 0};
    const QString before = field_.text();
    const std::string original = before.toStdString();
    const TextRange originalSelection{
        static_cast<std::size_t>(before.left(field_.cursorPosition()).toUtf8().size()), 0};
    std::string error;
    const bool accepted =
        formatter_
            ->isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
                partial, selection, original, originalSelection, &error);
    if (!accepted && refused_) refused_(proposed, error);
    if (partial != proposed) {
        // The formatter's own text (a trimmed one) takes the place of the typed one.
        input = QString::fromStdString(partial);
        const QByteArray bytes = input.toUtf8();
        const auto at =
            std::min<std::size_t>(selection.location, static_cast<std::size_t>(bytes.size()));
        pos = static_cast<int>(QString::fromUtf8(bytes.left(static_cast<qsizetype>(at))).size());
        // Acceptable even when the formatter refused, because the line edit takes over the changed
        // input and pos only from a state other than Invalid.
        return Acceptable;
    }
    return accepted ? Acceptable : Invalid;
}

TextField::TextField(QWidget* parent, bool secure)
    : QLineEdit(parent), gate_(*this, [this](const std::string& partial, const std::string& error) {
          if (delegate_ != nullptr) {
              delegate_->control_didFailToValidatePartialString_errorDescription(*this, partial,
                                                                                 error);
          }
      }) {
    if (secure) setEchoMode(QLineEdit::Password);
    // textEdited fires for the user's edits and not for setText, so setStringValue does not reach
    // controlTextDidChange.
    QObject::connect(this, &QLineEdit::textEdited, [this] {
        if (delegate_ != nullptr) delegate_->controlTextDidChange(*this);
    });
}

// gate_ is destroyed before the QLineEdit base, which must not be left pointing at it.
TextField::~TextField() { setValidator(nullptr); }

void TextField::setStringValue(const std::string& value) {
    if (const Formatter* formatter = gate_.formatter()) {
        // A value the formatter cannot turn into text is shown as it is.
        if (auto shown = formatter->stringForObjectValue(value)) {
            setText(QString::fromStdString(*shown));
            return;
        }
    }
    setText(QString::fromStdString(value));
}

void TextField::setFormatter(const Formatter* formatter) {
    gate_.setFormatter(formatter);
    setValidator(formatter != nullptr ? &gate_ : nullptr);
}

void TextField::setAcceptsOnlyRomanInput(bool only) {
    setInputMethodHints(only ? (inputMethodHints() | Qt::ImhLatinOnly)
                             : (inputMethodHints() & ~Qt::ImhLatinOnly));
}

std::optional<std::string> TextField::objectValue() const {
    const Formatter* formatter = gate_.formatter();
    // Without a formatter the text itself is the value, so an empty result always means a refusal;
    // the formatter's reason is dropped here.
    if (formatter == nullptr) return stringValue();
    std::string value;
    std::string error;
    if (!formatter->getObjectValue_forString_errorDescription(&value, stringValue(), &error)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace platform::ui
