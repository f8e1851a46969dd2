// The alert of a job's result code: the message and informative text of the code, looked up in
// the module's default string table; the button title from the "UI" table; the optional icon.
#include <QImage>
#include <optional>

#include "Vantriel/ScanToPC/MRVScanToPCStrings.h"
#include "Vantriel/ScanToPC/MRVScanToPCWindowController.h"
#include "platform/bundle/BundleResources.h"

using platform::ui::Alert;

namespace {

struct ErrorMessage {
    const char* message;
    const char* informative;  // "" for none
};

constexpr const char* kImportFailed = "Failed to import from the scanner.";
constexpr const char* kCreateFailed = "Failed to create an image file.";

// I/O Kit error codes: the top six bits of the 32-bit value are 111000.
bool isIOKitError(std::int32_t code) {
    return (static_cast<std::uint32_t>(code) >> 26) == 0x38;
}

std::optional<ErrorMessage> errorMessageFor(std::int32_t code) {
    switch (code) {
        case 0:
        case 1039:  // CANCELLED
        case 1040:  // SCANNER_JOB_CANCELLED
            return std::nullopt;
        case 1012:  // SCAN_SCAN_IMAGING_ERROR
            return ErrorMessage{"Failed to export the file.", ""};
        case 1022:  // ADF_COVER_OPEN_ERROR
        case 1023:  // ADF_COVER_OPEN_ERROR_JAM
        case 1024:  // ADF_COVER_OPEN_ERROR_CLOSED
            return ErrorMessage{"The Document Feeder Cover is open.",
                                "Close the cover and reload your originals."};
        case 1027:  // MEDIA_NOT_PRESENT
            return ErrorMessage{"No original in the Document Feeder.", ""};
        case 1028:  // MEDIA_LOAD_OR_EJECT_FAILED
            return ErrorMessage{"A document jam has occurred.",
                                "Open the Document Feeder Cover and remove the jammed original."};
        case 1042:  // RESOURCE_NOT_FOUND
            return ErrorMessage{"Scanner driver module cannot be found.",
                                "Please install scanner driver again."};
        case 1043:  // OUTPUT_FOLDER_NOTFOUND
            return ErrorMessage{"The Output Destination was not found.", ""};
        case 1044:  // EXPORT_FILE_ERROR
            return ErrorMessage{kCreateFailed, ""};
        case -2802:
            return ErrorMessage{"The initialization has failed.", ""};
        default:
            break;
    }
    if ((code >= 1000 && code <= 1999) || isIOKitError(code))
        return ErrorMessage{kImportFailed, ""};
    return ErrorMessage{kCreateFailed, ""};
}

// The icon "ScanToPC.icns" of the module's bundle when it is there and an image can be read.
std::string alertIconPath() {
    const auto bundle = platform::mainBundle();
    if (!bundle) return {};
    const auto path = platform::pathForResource_ofType(*bundle, "ScanToPC", "icns");
    if (!path || QImage(QString::fromStdString(*path)).isNull()) return {};
    return *path;
}

}  // namespace

std::recursive_mutex& mainBundleLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::string scanToPCLocalizedString(const std::string& key, const std::string& value,
                                     const std::string& table) {
    const auto bundle = platform::mainBundle();
    if (!bundle) return value.empty() ? key : value;
    return platform::localizedStringForKey_value_table(*bundle, key, value, table);
}

std::unique_ptr<Alert> MRVScanToPCWindowController::ShowErrorCodeMessage(
    std::int32_t resultCode) {
    const auto chosen = errorMessageFor(resultCode);
    if (!chosen) return nullptr;
    // The texts are their own keys; the table may translate them, or empty them (no alert).
    const std::string message = scanToPCLocalizedString(chosen->message, "", "");
    if (message.empty()) return nullptr;
    const std::string informative =
        *chosen->informative ? scanToPCLocalizedString(chosen->informative, "", "") : "";
    auto alert = std::make_unique<Alert>();
    alert->setMessageText(message);
    alert->setInformativeText(informative);
    alert->setIconPath(alertIconPath());
    alert->addButtonWithTitle(scanToPCLocalizedString("OK.ButtonTitle", "OK", "UI"));
    return alert;
}
