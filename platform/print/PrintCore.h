// The print system's session, printer, print settings and page format, as the print-dialog
// plug-ins see them: opaque handles owned by the dialog host and plain functions that answer a
// status (0, or a negative code) and fill an out value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct ppd_file_s;

namespace platform::print {

using OSStatus = std::int32_t;

inline constexpr OSStatus kPMNoError = 0;
inline constexpr OSStatus kPMInvalidParameter = -50;
// A key without a value (print settings, session data), or no such printer or URI.
inline constexpr OSStatus kPMKeyNotFound = -30891;
// An entry set with the lock flag keeps its value.
inline constexpr OSStatus kPMKeyLocked = -30892;
// Memory ran out.
inline constexpr OSStatus kPMOutOfMemory = -108;

// The session data key under which the current printer's PPD handle is kept.
inline constexpr std::string_view kPMPPDReference = "kPMPPDReference";

enum PMDestinationType : std::uint16_t {
    kPMDestinationInvalid = 0,
    kPMDestinationPrinter = 1,
    kPMDestinationFile = 2,
    kPMDestinationPreview = 4,
};

enum PMOrientation : std::uint16_t {
    kPMPortrait = 1,
    kPMLandscape = 2,
    kPMReversePortrait = 3,
    kPMReverseLandscape = 4,
};

// In points; the origin is the top left corner of the imageable area, so top and left of the
// paper are zero or negative.
struct PMRect {
    double top = 0, left = 0, bottom = 0, right = 0;
};

// Print settings: keys in the order they were first set, each with a UTF-8 text.
class PrintSettings {
public:
    PrintSettings() = default;
    PrintSettings(const PrintSettings&) = default;
    PrintSettings& operator=(const PrintSettings&) = delete;
    // Values of keys naming a password are wiped when they are replaced or removed and when
    // the settings go.
    ~PrintSettings();

    struct Entry {
        std::string key;
        std::string value;
        bool locked = false;
    };
    const std::vector<Entry>& entries() const { return entries_; }
    const std::string* find(std::string_view key) const;
    // kPMKeyLocked when the key was set locked; `value` none removes the key.
    OSStatus set(std::string_view key, std::optional<std::string_view> value, bool locked);
    // Removes every entry.
    void clear();

private:
    std::vector<Entry> entries_;
};

struct PrinterRecord {
    std::string id;         // the queue name
    std::string deviceURI;  // empty when the printer has none
};

class PageFormat {
public:
    PMOrientation orientation() const { return orientation_; }
    // False for a value outside 1 to 4.
    bool setOrientation(int orientation);
    // The paper in portrait, in points, and its imageable area as the PPD gives it (left,
    // bottom, right, top from the bottom left corner of the paper).
    void setPaper(double width, double length, double imageLeft, double imageBottom,
                  double imageRight, double imageTop);
    double paperWidth() const { return width_; }
    double paperLength() const { return length_; }
    // The paper rectangle in the orientation's coordinates.
    PMRect unadjustedPaperRect() const;

private:
    PMOrientation orientation_ = kPMPortrait;
    double width_ = 612, length_ = 792;
    double imageLeft_ = 0, imageBottom_ = 0, imageRight_ = 612, imageTop_ = 792;
};

using PMSessionData = std::variant<std::int32_t, std::string, ppd_file_s*>;

class PrintSession {
public:
    const PrinterRecord* currentPrinter() const {
        return printer_.id.empty() ? nullptr : &printer_;
    }
    void setCurrentPrinter(PrinterRecord printer) { printer_ = std::move(printer); }
    PMDestinationType destinationType() const { return destination_; }
    void setDestinationType(PMDestinationType type) { destination_ = type; }
    const PMSessionData* data(std::string_view key) const;
    void setData(std::string key, PMSessionData value);

private:
    PrinterRecord printer_;
    PMDestinationType destination_ = kPMDestinationPrinter;
    std::vector<std::pair<std::string, PMSessionData>> data_;
};

using PMPrintSession = PrintSession*;
using PMPrinter = const PrinterRecord*;
using PMPrintSettings = PrintSettings*;
using PMPageFormat = PageFormat*;

OSStatus PMSessionGetDataFromSession(PMPrintSession session, std::string_view key,
                                     PMSessionData* data);
OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter* printer);
OSStatus PMSessionGetDestinationType(PMPrintSession session, PMPrintSettings settings,
                                     PMDestinationType* type);
// The queue name; empty for no printer.
std::string PMPrinterGetID(PMPrinter printer);
// kPMKeyNotFound when the printer has no device URI.
OSStatus PMPrinterCopyDeviceURI(PMPrinter printer, std::string* uri);
OSStatus PMPrintSettingsGetValue(PMPrintSettings settings, std::string_view key,
                                 std::string* value);
// `value` none removes the key; `locked` keeps the value from later changes.
OSStatus PMPrintSettingsSetValue(PMPrintSettings settings, std::string_view key,
                                 std::optional<std::string_view> value, bool locked);
OSStatus PMGetOrientation(PMPageFormat format, PMOrientation* orientation);
OSStatus PMGetUnadjustedPaperRect(PMPageFormat format, PMRect* rect);

}  // namespace platform::print
