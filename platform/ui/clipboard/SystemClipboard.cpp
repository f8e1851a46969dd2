/*
 * Backs the general pasteboard with Qt's clipboard: publish hands contents over as MIME data, and
 * fetch reads back what another owner put there. Attaching registers one shared store, and
 * detaching clears it.
 */
#include "platform/ui/clipboard/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/ui/clipboard/PasteboardMime.h"

namespace platform::ui {

void SystemClipboard::publish(const PasteboardContents& contents) {
    if (QGuiApplication::instance() == nullptr) return;
    // The clipboard takes ownership of the MIME data, hence the release.
    QGuiApplication::clipboard()->setMimeData(mimeDataFromContents(contents).release());
}

std::optional<PasteboardContents> SystemClipboard::fetch() {
    if (QGuiApplication::instance() == nullptr) return std::nullopt;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Ours: the pasteboard already holds it.
    if (clipboard->ownsClipboard()) return std::nullopt;
    const QMimeData* mime = clipboard->mimeData();
    // An empty clipboard gives empty contents; nullopt is kept for having nothing to fetch from
    // outside.
    if (mime == nullptr) return PasteboardContents{};
    return contentsFromMimeData(*mime);
}

namespace {
SystemClipboard& systemClipboard() {
    static SystemClipboard clipboard;
    return clipboard;
}
}  // namespace

void attachGeneralPasteboardToSystemClipboard() {
    Pasteboard::generalPasteboard().setStore(&systemClipboard());
}

void detachGeneralPasteboardFromSystemClipboard() {
    Pasteboard::generalPasteboard().setStore(nullptr);
}

}  // namespace platform::ui
