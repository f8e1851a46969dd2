// A read-only view of styled text (runs of weight and size), as the record detail texts are.
#pragma once

#include <QTextEdit>

#include "platform/text/StyledText.h"

namespace platform::ui {

class StyledTextView : public QTextEdit {
public:
    explicit StyledTextView(QWidget* parent = nullptr);
    // Runs reaching past the text are cut to it.
    void setStyledText(const text::StyledText& styled);
};

}  // namespace platform::ui
