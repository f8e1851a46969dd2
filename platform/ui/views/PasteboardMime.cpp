/*
 * Carries pasteboard contents through Qt drags by giving each pasteboard type a prefixed MIME
 * name, and turns such MIME data back into a pasteboard. Formats without the prefix are ignored on
 * the way in, so data from other sources yields no types.
 */
#include "platform/ui/views/PasteboardMime.h"

#include <QStringList>

namespace platform::ui {

namespace {
const QString kPrefix = QStringLiteral("application/x-mfp-pasteboard.");
}

QString mimeTypeForPasteboardType(const std::string& type) {
    return kPrefix + QString::fromStdString(type);
}

std::optional<std::string> pasteboardTypeForMimeType(const QString& mime) {
    // The bare prefix is refused too, since it would name an empty type.
    if (!mime.startsWith(kPrefix) || mime.size() == kPrefix.size()) return std::nullopt;
    return mime.mid(kPrefix.size()).toStdString();
}

std::unique_ptr<QMimeData> mimeDataFromPasteboard(const Pasteboard& pasteboard) {
    auto mime = std::make_unique<QMimeData>();
    for (const auto& type : pasteboard.types()) {
        auto data = pasteboard.dataForType(type);
        // A type that is declared but has no data is left out of the drag.
        if (!data) continue;
        mime->setData(mimeTypeForPasteboardType(type),
                      QByteArray(reinterpret_cast<const char*>(data->data()),
                                 static_cast<qsizetype>(data->size())));
    }
    return mime;
}

void fillPasteboardFromMimeData(const QMimeData& mime, Pasteboard& pasteboard) {
    std::vector<std::string> types;
    for (const auto& format : mime.formats()) {
        if (auto type = pasteboardTypeForMimeType(format)) types.push_back(*type);
    }
    pasteboard.declareTypes_owner(types, nullptr);
    for (const auto& type : types) {
        const QByteArray bytes = mime.data(mimeTypeForPasteboardType(type));
        pasteboard.setData_forType(Pasteboard::Data(bytes.begin(), bytes.end()), type);
    }
}

bool takeDrop(const QMimeData& mime, const std::vector<std::string>& accepted,
              Pasteboard& pasteboard) {
    // The pasteboard is filled even when the answer is false, so callers should use its contents
    // only after true.
    fillPasteboardFromMimeData(mime, pasteboard);
    return pasteboard.availableTypeFromArray(accepted).has_value();
}

}  // namespace platform::ui
