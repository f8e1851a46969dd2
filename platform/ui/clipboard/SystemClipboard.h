// The system clipboard as the store behind the general pasteboard: pasteboard types travel as
// MIME types of their own, so that two processes on the layer exchange records.
#pragma once

#include "platform/ui/pasteboard/Pasteboard.h"

namespace platform::ui {

class SystemClipboard final : public PasteboardStore {
public:
    void publish(const PasteboardContents& contents) override;
    std::optional<PasteboardContents> fetch() override;
};

// While the application exists its general pasteboard is the system clipboard.
void attachGeneralPasteboardToSystemClipboard();
void detachGeneralPasteboardFromSystemClipboard();

}  // namespace platform::ui
