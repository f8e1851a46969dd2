/*
 * Picks the Qt font for a watermark text, replacing a family that the font database lacks.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFonts.h"

#include <QFontDatabase>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"

namespace trav::watermark {

QFont watermarkFont(const QString& family, float size) {
    QString shown = family;
    if (!QFontDatabase::hasFamily(shown)) {
        shown = QStringLiteral("Courier");
        if (pluginBundle()) {
            const std::string localized =
                LocalizedControlText(*pluginBundle(), "DefaultFont String", "");
            if (localized != kNoTranslation) shown = QString::fromStdString(localized);
        }
    }
    QFont font(shown);
    // QFont ignores point sizes of zero or less, so 0 or -3 is raised to 1.
    font.setPointSizeF(size > 0 ? size : 1);
    return font;
}

}  // namespace trav::watermark
