// A document for the e-mail panel: the subject and body with the document's setter contract
// (none and unchanged texts ignored, every change undoable), over a real undo manager.
#pragma once

#include <optional>
#include <string>

#include "Contavel/AddBookClass/PanelController/MRVEmailSettingsDocument.h"
#include "platform/ui/undo/UndoManager.h"

class MRVFakeEmailDocument final : public MRVEmailSettingsDocument {
public:
    std::optional<std::string> subject;
    std::optional<std::string> body;
    platform::ui::UndoManager undoManager;

    std::optional<std::string> emailSubject() override { return subject; }
    std::optional<std::string> emailBody() override { return body; }
    void setEmailSubject(const std::optional<std::string>& text) override { set(subject, text); }
    void setEmailBody(const std::optional<std::string>& text) override { set(body, text); }

private:
    void set(std::optional<std::string>& slot, const std::optional<std::string>& text) {
        if (!text || text == slot) return;
        undoManager.registerUndoWithTarget(this, [&slot, previous = slot] { slot = previous; });
        slot = text;
    }
};
