// Test only: the delegate of a close question or a save, keeping the document's answer.
#pragma once

#include <optional>

#include "platform/ui/window/Document.h"

namespace platform::ui::testing {

struct DocumentAnswer final : DocumentDelegate {
    std::optional<bool> answer;

    void document_answer_contextInfo(Document&, bool value, void*) { answer = value; }
    DocumentSelector selector() const {
        return documentSelector(&DocumentAnswer::document_answer_contextInfo);
    }
};

}  // namespace platform::ui::testing
