// The help viewer: help books registered per user and pages opened in the desktop's viewer.
// Registrations live in the user's help registration list, "Preferences/com.apple.help.plist"
// under the user's Library folder: "RegisteredBooks" (bundle identifier -> array of book
// records, each with "name" and "url") and "RegistrationOrder" (bundle identifiers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::help {

using OSStatus = std::int32_t;
inline constexpr OSStatus kHelpNoError = 0;
inline constexpr OSStatus kHelpParamErr = -50;
inline constexpr OSStatus kHelpFileNotFound = -43;
// The registration list could not be written.
inline constexpr OSStatus kHelpWriteErr = -61;

std::string helpRegistryPath();

// Registers the book of the bundle folder: its Info.plist names the book
// ("CFBundleHelpBookName") and its folder among the bundle's resources
// ("CFBundleHelpBookFolder", looked up in the language folders first). -43 when the bundle, its
// identifier or the folder is missing, -50 without a book name, -61 when the list cannot be
// written. Registering again replaces the bundle's record.
OSStatus AHRegisterHelpBookWithURL(const std::string& bundleFolder);

// Opens `page` (a path inside the book's folder) of the registered book named `bookName`, at
// the anchor when one is given. -50 for an empty name or page, or a page that leaves the book's
// folder; -43 when no such book or page exists or the viewer cannot be started (which the user
// is told in an alert, where the program has windows, and on standard error).
OSStatus AHGotoPage(const std::string& bookName, const std::string& page,
                    const std::optional<std::string>& anchor);

}  // namespace platform::help
