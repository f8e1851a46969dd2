// The computer fonts that measure and show watermark texts.
#pragma once

#include <QFont>
#include <QString>

namespace trav::watermark {

// The family at the size (in points) when the computer has it; otherwise the localised
// "DefaultFont String" ("Courier" when the bundle lacks it). A size of 0 or less becomes 1.
QFont watermarkFont(const QString& family, float size);

}  // namespace trav::watermark
