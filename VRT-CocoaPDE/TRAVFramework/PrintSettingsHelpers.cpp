/*
 * Moves values between the print session, the job's settings and the panels' own types, turning
 * failures into status codes or false. Readers check the type held in the session's variant before
 * using it. Writers funnel into one function that shortens and cleans the text before storing it,
 * and integers take the same path as decimal text.
 */
#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"

#include <string>

#include "Common/MRVSecureWipe.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "platform/text/Text.h"

namespace trav {
namespace {

namespace print = platform::print;

// U+FFE4 FULLWIDTH BROKEN BAR in UTF-8.
constexpr std::string_view kFullwidthBrokenBar = "\xEF\xBF\xA4";
constexpr std::size_t kWorkingCopyUnits = 255;

}  // namespace

// An absent key and a value of another type both report kPMKeyNotFound, and the output is written
// only on success, so a caller's default survives.
OSStatus GetTicketFromSession(print::PMPrintSession session, std::string_view key,
                              std::int32_t* value) {
    print::PMSessionData data;
    if (value == nullptr || print::PMSessionGetDataFromSession(session, key, &data) != 0) {
        return print::kPMKeyNotFound;
    }
    const auto* number = std::get_if<std::int32_t>(&data);
    if (number == nullptr) return print::kPMKeyNotFound;
    *value = *number;
    return print::kPMNoError;
}

OSStatus GetPPDRefFromSession(print::PMPrintSession session, ppd_file_s** ppd) {
    if (ppd == nullptr) return print::kPMInvalidParameter;
    *ppd = nullptr;
    try {
        print::PMSessionData data;
        const OSStatus status =
            print::PMSessionGetDataFromSession(session, print::kPMPPDReference, &data);
        if (status != print::kPMNoError) return status;
        // Tells a handle apart from any other type stored under the key. The pointer is handed out
        // as it lies in the session; nothing is opened here for the caller to close.
        const auto* handle = std::get_if<ppd_file_s*>(&data);
        if (handle == nullptr) return print::kPMKeyNotFound;
        *ppd = *handle;
        return print::kPMNoError;
    } catch (...) {
        return print::kPMOutOfMemory;
    }
}

OSStatus SetPrinterString(print::PMPrintSession session, std::string* text) {
    print::PMPrinter printer = nullptr;
    if (text == nullptr || print::PMSessionGetCurrentPrinter(session, &printer) != 0) return 1;
    try {
        // Appends to the caller's string, so text already in it stays in front of the printer id.
        text->append(print::PMPrinterGetID(printer));
        return 0;
    } catch (...) {
        return 1;
    }
}

bool CreateKeyWithCurrentPrinter(const std::optional<std::string_view>& key,
                                 const std::optional<std::string_view>& printer, std::string* out) {
    if (!key || !printer || out == nullptr) return false;
    try {
        // Joined in a local string first, so the printer id is not left in the output alone if
        // adding the key throws. Printer "T" and key "abc" append "Tabc". Empty strings are
        // accepted; only absent ones are refused.
        std::string joined(*printer);
        joined += *key;
        out->append(joined);
        return true;
    } catch (...) {
        return false;
    }
}

OSStatus SetValueToSettingsWithTicketKeyAndLock(const char* value, print::PMPrintSettings settings,
                                                const std::optional<std::string_view>& key,
                                                bool lock) {
    if (value == nullptr || settings == nullptr || !key) return print::kPMInvalidParameter;
    // Checked first because the truncation and the bar search below work on UTF-8 text; malformed
    // input is reported with the same code as an exception.
    if (!platform::text::isValidUtf8(value)) return print::kPMOutOfMemory;
    try {
        // Shortening happens before the replacement, so the limit applies to the text as it was
        // passed in.
        std::string text = TruncateToCharacters(value, kWorkingCopyUnits);
        // Each three-byte bar shrinks to one "|", so the search resumes one byte further on, just
        // behind the replacement. Two adjacent bars therefore both get replaced.
        for (std::size_t at = text.find(kFullwidthBrokenBar); at != std::string::npos;
             at = text.find(kFullwidthBrokenBar, at + 1)) {
            text.replace(at, kFullwidthBrokenBar.size(), "|");
        }
        // The value may be a scrambled passcode.
        const OSStatus status = print::PMPrintSettingsSetValue(settings, *key, text, lock);
        mfp::secureWipe(text.data(), text.size());
        return status;
    } catch (...) {
        return print::kPMOutOfMemory;
    }
}

OSStatus SetIntegerValueToSettings(std::int32_t value, print::PMPrintSettings settings,
                                   const std::optional<std::string_view>& key, bool lock) {
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout the call. A value of -5 is stored as "-5".
    return SetValueToSettingsWithTicketKeyAndLock(std::to_string(value).c_str(), settings, key,
                                                  lock);
}

}  // namespace trav
