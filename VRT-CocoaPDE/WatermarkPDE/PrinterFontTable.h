// The printer's resident fonts: how a PPD font name is shown, what goes to the printer, the
// rates that scale a measured text to the printer's metrics, and the computer font that
// measures it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trav::watermark {

struct PrinterFontRow {
    const char* ppdName;
    const char* displayName;
    const char* printName;
    const char* fontType;  // "0" single-byte, "1" Japanese
    float horizontalRate;
    float verticalRate;
    const char* measuringName;
};

std::span<const PrinterFontRow> printerFontTable();
// The first row whose display name equals the name; none when no row does.
const PrinterFontRow* fontRowForDisplayName(std::string_view displayName);
// The row a stored font name prints with: its own row, or Courier's for a name the table lacks.
const PrinterFontRow& fontRowForStoredName(std::string_view displayName);

// The name offered for one PPD font: the name cut before its first "-", then the display name
// of the first row with that PPD name, or the cut name itself.
std::string fontNameForPPDFont(std::string_view ppdFont);
// The names offered for a PPD's font list, in its order, each once; "Courier" for no list.
std::vector<std::string> fontNamesForPPDFonts(std::span<const std::string> ppdFonts);
// The 1-based position of the default font among the names; 1 when the list lacks it.
int defaultFontPosition(std::span<const std::string> names, std::string_view defaultFont);

}  // namespace trav::watermark
