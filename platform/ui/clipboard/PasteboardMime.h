// Pasteboard types travel in Qt's drags and on the system clipboard as MIME types of their own.
#pragma once

#include <QMimeData>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/pasteboard/Pasteboard.h"

namespace platform::ui {

QString mimeTypeForPasteboardType(const std::string& type);
// None for a MIME type that carries no pasteboard type.
std::optional<std::string> pasteboardTypeForMimeType(const QString& mime);

// Every declared type that has data.
std::unique_ptr<QMimeData> mimeDataFromContents(const PasteboardContents& contents);
std::unique_ptr<QMimeData> mimeDataFromPasteboard(const Pasteboard& pasteboard);
// The pasteboard types the MIME data carries, in its order.
PasteboardContents contentsFromMimeData(const QMimeData& mime);
// Replaces the pasteboard's contents with the pasteboard types the MIME data carries.
void fillPasteboardFromMimeData(const QMimeData& mime, Pasteboard& pasteboard);
// A drop's pasteboard: filled from the drop's data; false when it carries none of `accepted`.
bool takeDrop(const QMimeData& mime, const std::vector<std::string>& accepted,
              Pasteboard& pasteboard);

}  // namespace platform::ui
