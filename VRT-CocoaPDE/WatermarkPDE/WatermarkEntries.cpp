// The print-settings entries of the chosen watermark.
#include <QFont>
#include <QFontMetricsF>
#include <cstdlib>

#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "VRT-CocoaPDE/TRAVFramework/TicketText.h"
#include "VRT-CocoaPDE/WatermarkPDE/PrinterFontTable.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFonts.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPicture.h"

namespace trav::watermark {
namespace {

using platform::print::PMPrintSettings;

// Turns the watermark chosen in the panel's list into print-settings entries.
// SetValueToTicketForWatermarkCtrl_withParam refreshes the paper size and orientation, finds the
// watermark's index k in the parallel arrays, writes the plain entries, and hands over to
// WriteFontEntries for text and to WritePositionEntries for both kinds. Each entry goes through
// WriteEntry, which adds this prefix, cuts the value and escapes it where needed. The orientation
// must be current before the position entries are worked out, because it decides which paper side
// bounds which offset.
constexpr char kKeyPrefix[] = "com.korvalen.nd.kqm.printsettings.";
// Counts the bytes of the value before escaping, so an escaped entry can be longer.
constexpr std::size_t kMaxEntryBytes = 256;

struct PlainEntry {
    const char* name;
    WatermarkArray array;
};
// Written unchanged, in this order.
constexpr PlainEntry kPlainEntries[] = {
    {"WMARKTypeTicket", kTypeArray},    {"WMARKColorRTicket", kRedArray},
    {"WMARKColorGTicket", kGreenArray}, {"WMARKColorBTicket", kBlueArray},
    {"WMARKColorATicket", kAlphaArray}, {"WMARKFontSizeTicket", kSizeArray},
    {"WMARKAngleTicket", kAngelArray},  {"WMARKDensityTicket", kDensityArray},
    {"WMARKScaleTicket", kScaleArray},
};

// Reads the leading whole number and ignores the rest, so "12.000000" gives 12; an empty or
// non-numeric element gives 0.
int elementNumber(const std::string& element) {
    return static_cast<int>(std::strtol(element.c_str(), nullptr, 10));
}

// The measuring font when the system has it, else the localised default font.
QFont measuringFont(const PrinterFontRow& row, float size) {
    return watermarkFont(QString::fromUtf8(row.measuringName), size);
}

}  // namespace

// Returns true when the entry was stored, on either path: both setters report success as a code,
// which is turned into a bool here.
bool WatermarkRSLWTRAVPDEmrdak15::WriteEntry(PMPrintSettings settings, const char* name,
                                             const std::string& value, bool lock) {
    const std::string key = std::string(kKeyPrefix) + name;
    const std::string_view plain = std::string_view(value).substr(0, kMaxEntryBytes);
    if (NeedsTicketEscape(plain)) {
        return platform::print::PMPrintSettingsSetValue(settings, key, EscapeTicketText(plain),
                                                        lock) == platform::print::kPMNoError;
    }
    // The cut view has no terminator at its end, so it is copied into a string before it is passed
    // as a C string.
    return SetValueToSettingsWithTicketKeyAndLock(std::string(plain).c_str(), settings, key,
                                                  lock) == 0;
}

void WatermarkRSLWTRAVPDEmrdak15::SetValueToTicketForWatermarkCtrl_withParam(
    PMPrintSettings settings, bool lock) {
    // Refreshed ahead of the early returns, so both members are up to date even when no watermark
    // is written.
    curPaperSize = PMGetPhysicalPaperSize();
    getOrientation();
    if (watermarkListPtr == nullptr) return;
    const std::int32_t value = committedNumber(*watermarkListPtr);
    // List values below 2 stand for no stored watermark, and value 2 is index 0. With three stored
    // names, 2 to 4 are written and 5 is out of range.
    if (value < 2 || static_cast<std::size_t>(value - 2) >= arrays_[kNameArray].size()) return;
    const auto k = static_cast<std::size_t>(value - 2);
    const std::string& path = arrays_[kImagePathArray][k];
    const bool picture = arrays_[kTypeArray][k] == "1";
    // A picture whose size cannot be read leaves the settings untouched, because this comes before
    // the first write. An empty path passes and still gets the plain entries.
    if (picture && !path.empty() && !pictureSizeInPoints(path)) return;
    if (picture) {
        // When no copy can be made, the path entry is left out and the remaining entries are still
        // written.
        if (const auto copy = writePictureBmpCopy(path)) {
            WriteEntry(settings, "WMARKFilePathTicket", *copy, lock);
        }
    }
    for (const PlainEntry& entry : kPlainEntries) {
        // The result is not checked, so one failed entry does not hold back the next.
        WriteEntry(settings, entry.name, arrays_[entry.array][k], lock);
    }
    WriteEntry(settings, "WMARKOrientationTicket", intElement(orientation), lock);
    // The cast drops a fraction: a height of 841.89 is written as 841.
    WriteEntry(settings, "WMARKPaperHeightTicket",
               intElement(static_cast<std::int32_t>(curPaperSize.height)), lock);
    WriteEntry(settings, "WMARKPaperWidthTicket",
               intElement(static_cast<std::int32_t>(curPaperSize.width)), lock);
    if (!picture) WriteFontEntries(settings, lock, k);
    WritePositionEntries(settings, lock, k);
}

// Stops at the first entry that fails, so the text is not written without its font and font type.
// All three come from the same table row, since the text is wrapped according to that row's font
// type.
void WatermarkRSLWTRAVPDEmrdak15::WriteFontEntries(PMPrintSettings settings, bool lock,
                                                   std::size_t k) {
    const PrinterFontRow& row = fontRowForStoredName(arrays_[kFontNameArray][k]);
    if (!WriteEntry(settings, "WMARKFontTicket", row.printName, lock)) return;
    if (!WriteEntry(settings, "WMARKFontTypeTicket", row.fontType, lock)) return;
    const std::string text =
        wrapPrinterText(printerTextBytes(arrays_[kTextArray][k]), row.fontType);
    WriteEntry(settings, "WMARKTextTicket", text, lock);
}

bool WatermarkRSLWTRAVPDEmrdak15::WritePositionEntries(PMPrintSettings settings, bool lock,
                                                       std::size_t k) {
    const PaperSize paper = PMGetPhysicalPaperSize();
    // In these two orientations the sides change places: Letter paper, 612 by 792 points, then
    // bounds horizontal offsets by 396 and vertical ones by 306.
    const bool turned = orientation == 2 || orientation == 4;
    const auto hHalf = static_cast<float>((turned ? paper.height : paper.width) / 2);
    const auto vHalf = static_cast<float>((turned ? paper.width : paper.height) / 2);
    // A picture keeps these zero offsets, whatever its arrays hold; the text branch replaces them.
    std::string h = "0.00", v = "0.00", width, height;
    if (arrays_[kTypeArray][k] == "1") {
        const auto size = pictureSizeInPoints(arrays_[kImagePathArray][k]);
        if (!size) return false;
        width = formatSixDecimals(size->width);
        height = formatSixDecimals(size->height);
    } else {
        // The stored unit picks which pair of offsets counts, and the other pair is ignored. For
        // example, -12 tenths of an inch is -86.4 points.
        const bool millimetres = arrays_[kSizeRadioArray][k] == "1";
        const float hPoints = millimetres
                                  ? millimetresToPoints(elementNumber(arrays_[kHMMOffsetArray][k]))
                                  : tenthsOfInchToPoints(elementNumber(arrays_[kHOffsetArray][k]));
        const float vPoints = millimetres
                                  ? millimetresToPoints(elementNumber(arrays_[kVMMOffsetArray][k]))
                                  : tenthsOfInchToPoints(elementNumber(arrays_[kVOffsetArray][k]));
        h = formatTwoDecimals(clampToPaper(hPoints, hHalf));
        v = formatTwoDecimals(clampToPaper(vPoints, vHalf));
        const PrinterFontRow& row = fontRowForStoredName(arrays_[kFontNameArray][k]);
        const QFontMetricsF metrics(
            measuringFont(row, std::strtof(arrays_[kSizeArray][k].c_str(), nullptr)));
        // The stored text is measured as one line, not the converted and wrapped bytes that are
        // sent. The advance and the line height are divided by the row's rates, which therefore
        // must not be zero: an advance of 120 at a rate of 1.2 gives "100.00".
        const QString text = QString::fromStdString(arrays_[kTextArray][k]);
        width = formatTwoDecimals(
            static_cast<float>(metrics.horizontalAdvance(text) / row.horizontalRate));
        height = formatTwoDecimals(static_cast<float>(metrics.height() / row.verticalRate));
    }
    // Written in this order up to the first failure, so a false result can leave the earlier
    // entries in the settings.
    return WriteEntry(settings, "WMARKhOffsetTicket", h, lock) &&
           WriteEntry(settings, "WMARKvOffsetTicket", v, lock) &&
           WriteEntry(settings, "WMARKWidthTicket", width, lock) &&
           WriteEntry(settings, "WMARKHeightTicket", height, lock);
}

}  // namespace trav::watermark
