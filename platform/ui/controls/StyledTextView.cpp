/*
 * Rebuilds the document from front to back, inserting runs in their own format and the gaps
 * between them in the plain one, with at marking how far the text has been inserted.
 */
#include "platform/ui/controls/StyledTextView.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <algorithm>

namespace platform::ui {

StyledTextView::StyledTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
}

void StyledTextView::setStyledText(const text::StyledText& styled) {
    clear();
    const std::string& all = styled.text();
    QTextCursor cursor(document());
    const QTextCharFormat plain = cursor.charFormat();
    auto insert = [&](std::size_t from, std::size_t to, const QTextCharFormat& format) {
        if (to <= from) return;
        // Offsets count UTF-8 bytes, so a run has to begin and end between whole characters to
        // decode properly.
        cursor.insertText(QString::fromUtf8(all.data() + from, static_cast<qsizetype>(to - from)),
                          format);
    };
    std::size_t at = 0;
    for (const auto& run : styled.runs()) {
        const std::size_t start = std::min(run.start, all.size());
        if (start < at) continue;  // overlapping runs: the first one holds
        // Clamping the length before adding avoids overflow: in a text of 10 bytes, a run at 8 of
        // length 5 ends at 10.
        const std::size_t end = start + std::min(run.length, all.size() - start);
        insert(at, start, plain);
        QTextCharFormat format = plain;
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        if (run.pointSize > 0) format.setFontPointSize(run.pointSize);
        insert(start, end, format);
        at = end;
    }
    insert(at, all.size(), plain);
}

}  // namespace platform::ui
