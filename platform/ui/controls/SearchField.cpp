/*
 * Forwards each change of the field's text, typed or cleared, to the action, while showing_ mutes
 * the change signal that setStringValue itself sets off.
 */
#include "platform/ui/controls/SearchField.h"

namespace platform::ui {

SearchField::SearchField(QWidget* parent) : QLineEdit(parent) {
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_ && action_) action_(text.toStdString());
    });
}

void SearchField::setStringValue(const std::string& text) {
    showing_ = true;
    setText(QString::fromStdString(text));
    showing_ = false;
}

}  // namespace platform::ui
