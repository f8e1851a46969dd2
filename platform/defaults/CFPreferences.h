// Preferences of any application, user and host, as the print-dialog plug-ins keep their
// per-printer values. A domain is one property list:
//
//   current user:  "<user library>/Preferences/<application>.plist"
//   any user:      "<install root>/Library/Preferences/<application>.plist"
//   current host:  the same folder's "ByHost/<application>.<host id>.plist"
//
// kCFPreferencesAnyApplication is the domain ".GlobalPreferences". Values set are held in the
// process until CFPreferencesSynchronize writes them (through a temporary file renamed into
// place, so a failed write keeps the old file) and reads the domain afresh.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

inline constexpr std::string_view kCFPreferencesAnyApplication = "kCFPreferencesAnyApplication";
inline constexpr std::string_view kCFPreferencesCurrentUser = "kCFPreferencesCurrentUser";
inline constexpr std::string_view kCFPreferencesAnyUser = "kCFPreferencesAnyUser";
inline constexpr std::string_view kCFPreferencesCurrentHost = "kCFPreferencesCurrentHost";
inline constexpr std::string_view kCFPreferencesAnyHost = "kCFPreferencesAnyHost";

// The file of a domain; none for an application that is not a plain name, or a user or host
// other than the constants.
std::optional<std::string> CFPreferencesDomainPath(std::string_view application,
                                                   std::string_view user, std::string_view host);

std::optional<PlistValue> CFPreferencesCopyValue(std::string_view key, std::string_view application,
                                                 std::string_view user, std::string_view host);
// `value` none removes the key at the next synchronisation.
void CFPreferencesSetValue(std::string_view key, std::optional<PlistValue> value,
                           std::string_view application, std::string_view user,
                           std::string_view host);
// Writes what was set and re-reads the domain; false when the write failed (the changes stay
// pending) or the domain has no file name.
bool CFPreferencesSynchronize(std::string_view application, std::string_view user,
                              std::string_view host);

// Forgets what the process holds of every domain. For tests.
void CFPreferencesResetForTesting();

}  // namespace platform
