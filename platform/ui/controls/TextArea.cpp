/*
 * Checks an edit after QPlainTextEdit has already made it: textChanged leads to checkEdit, which
 * hands the whole text to the formatter. The text then stays, gives way to the formatter's own
 * version, or goes back to accepted_. accepted_ and acceptedCursor_ hold the state after the last
 * check, and checking_ keeps text set by this class from being checked again. Return and Enter
 * become a command for the delegate instead of a line break.
 */
#include "platform/ui/controls/TextArea.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>

#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/NibLoading.h"

namespace platform::ui {

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    QObject::connect(this, &QPlainTextEdit::textChanged, [this] { checkEdit(); });
}

void TextArea::setStringValue(const std::string& value) {
    // Text set from code skips the formatter and becomes the accepted text that a later refused
    // edit falls back to.
    checking_ = true;
    setPlainText(QString::fromStdString(value));
    checking_ = false;
    accepted_ = toPlainText();
    acceptedCursor_ = textCursor().position();
}

std::size_t TextArea::cursorByte() const {
    // Qt counts UTF-16 units while the formatter counts bytes: with the cursor after a single "é",
    // position 1 becomes 2.
    return static_cast<std::size_t>(toPlainText().left(textCursor().position()).toUtf8().size());
}

void TextArea::checkEdit() {
    if (checking_) return;
    const QString proposedText = toPlainText();
    if (formatter_ != nullptr) {
        std::string partial = proposedText.toStdString();
        const std::string proposed = partial;
        TextRange selection{cursorByte(), 0};
        const std::string original = accepted_.toStdString();
        const TextRange originalSelection{
            static_cast<std::size_t>(accepted_.left(acceptedCursor_).toUtf8().size()), 0};
        std::string error;
        const bool ok =
            formatter_
                ->isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
                    partial, selection, original, originalSelection, &error);
        // The delegate hears of the refusal before the text is put back, so stringValue() still
        // gives the refused text during this call.
        if (!ok && delegate_ != nullptr) {
            delegate_->textArea_didFailToValidatePartialString_errorDescription(*this, proposed,
                                                                                error);
        }
        if (partial != proposed || !ok) {
            // The formatter's own text, or the last accepted one, takes the typed one's place.
            const QString shown = partial != proposed ? QString::fromStdString(partial) : accepted_;
            int cursor = acceptedCursor_;
            if (partial != proposed) {
                const QByteArray bytes = shown.toUtf8();
                // Back from bytes to a Qt position: in "éa", byte 2 becomes cursor 1. A location
                // past the end is cut to the end.
                const auto at = std::min<std::size_t>(selection.location,
                                                      static_cast<std::size_t>(bytes.size()));
                cursor = static_cast<int>(
                    QString::fromUtf8(bytes.left(static_cast<qsizetype>(at))).size());
            }
            checking_ = true;
            setPlainText(shown);
            // setPlainText leaves the cursor at the start, so it has to be placed again.
            QTextCursor moved = textCursor();
            moved.setPosition(std::min(cursor, static_cast<int>(shown.size())));
            setTextCursor(moved);
            checking_ = false;
        }
    }
    accepted_ = toPlainText();
    acceptedCursor_ = textCursor().position();
}

// Inserting directly bypasses keyPressEvent, so the break is not taken for the Return command, yet
// textChanged still brings it to checkEdit.
void TextArea::insertNewlineIgnoringFieldEditor() { insertPlainText("\n"); }

void TextArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Without a delegate, or when it declines the command, Return gives up the focus.
        if (delegate_ == nullptr ||
            !delegate_->textArea_doCommandBySelector(*this, "insertNewline:")) {
            makeFirstResponderNone(*windowOfView(*this));
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace platform::ui
