/*
 * Carries pasteboard contents in and out of Qt's MIME data by putting a fixed prefix before each
 * type name and taking it off again. Going out, a pasteboard is first copied into a
 * PasteboardContents and then into a QMimeData. Coming in, contentsFromMimeData leaves out formats
 * without the prefix, and the result replaces what the target pasteboard held.
 */
#include "platform/ui/clipboard/PasteboardMime.h"

#include <QStringList>

namespace platform::ui {

namespace {
const QString kPrefix = QStringLiteral("application/x-mfp-pasteboard.");
}

QString mimeTypeForPasteboardType(const std::string& type) {
    return kPrefix + QString::fromStdString(type);
}

std::optional<std::string> pasteboardTypeForMimeType(const QString& mime) {
    // The bare prefix is refused as well, so an empty type name never comes back.
    if (!mime.startsWith(kPrefix) || mime.size() == kPrefix.size()) return std::nullopt;
    return mime.mid(kPrefix.size()).toStdString();
}

std::unique_ptr<QMimeData> mimeDataFromContents(const PasteboardContents& contents) {
    auto mime = std::make_unique<QMimeData>();
    for (const auto& type : contents.types) {
        auto it = contents.data.find(type);
        // A type declared without data is left out, not sent as empty bytes.
        if (it == contents.data.end()) continue;
        mime->setData(mimeTypeForPasteboardType(type),
                      QByteArray(reinterpret_cast<const char*>(it->second.data()),
                                 static_cast<qsizetype>(it->second.size())));
    }
    return mime;
}

std::unique_ptr<QMimeData> mimeDataFromPasteboard(const Pasteboard& pasteboard) {
    PasteboardContents contents;
    contents.types = pasteboard.types();
    for (const auto& type : contents.types) {
        if (auto data = pasteboard.dataForType(type)) contents.data.emplace(type, std::move(*data));
    }
    return mimeDataFromContents(contents);
}

PasteboardContents contentsFromMimeData(const QMimeData& mime) {
    PasteboardContents contents;
    for (const auto& format : mime.formats()) {
        auto type = pasteboardTypeForMimeType(format);
        // The first of two equal types wins, which keeps the type list and the data map in step.
        if (!type || contents.data.count(*type) != 0) continue;
        const QByteArray bytes = mime.data(format);
        contents.types.push_back(*type);
        contents.data.emplace(*type, Pasteboard::Data(bytes.begin(), bytes.end()));
    }
    return contents;
}

void fillPasteboardFromMimeData(const QMimeData& mime, Pasteboard& pasteboard) {
    const PasteboardContents contents = contentsFromMimeData(mime);
    pasteboard.declareTypes_owner(contents.types, nullptr);
    for (const auto& [type, data] : contents.data) pasteboard.setData_forType(data, type);
}

bool takeDrop(const QMimeData& mime, const std::vector<std::string>& accepted,
              Pasteboard& pasteboard) {
    // The pasteboard is refilled before the check, so its old contents are gone even when the
    // answer is false.
    fillPasteboardFromMimeData(mime, pasteboard);
    return pasteboard.availableTypeFromArray(accepted).has_value();
}

}  // namespace platform::ui
