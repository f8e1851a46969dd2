// Values read from the print session and written into the print settings, and the per-printer
// keys (printer identifier immediately followed by the key) under which controls keep values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/print/PrintCore.h"

struct ppd_file_s;

namespace trav {

using platform::print::OSStatus;

// The session's number under the key; -30891 when there is none.
OSStatus GetTicketFromSession(platform::print::PMPrintSession session, std::string_view key,
                              std::int32_t* value);
// The PPD handle the session keeps under "kPMPPDReference"; the read's status when it fails.
OSStatus GetPPDRefFromSession(platform::print::PMPrintSession session, ppd_file_s** ppd);
// Appends the current printer's identifier; 1 without a text or a current printer.
OSStatus SetPrinterString(platform::print::PMPrintSession session, std::string* text);
// Appends the printer and then the key; false, with nothing appended, when any is absent.
bool CreateKeyWithCurrentPrinter(const std::optional<std::string_view>& key,
                                 const std::optional<std::string_view>& printer, std::string* out);
// Stores the UTF-8 value (at most 255 UTF-16 units, each U+FFE4 turned into "|"); -50 for an
// absent argument, -108 for a value that is not UTF-8, else the print settings' status.
OSStatus SetValueToSettingsWithTicketKeyAndLock(const char* value,
                                                platform::print::PMPrintSettings settings,
                                                const std::optional<std::string_view>& key,
                                                bool lock);
OSStatus SetIntegerValueToSettings(std::int32_t value, platform::print::PMPrintSettings settings,
                                   const std::optional<std::string_view>& key, bool lock);

}  // namespace trav
