// What the dialog remembers of each printer for the user across runs: the print settings of
// the last job that went on, one property list per printer (the preferences domain
// "com.korvalen.nd.printdialoghost.printer.<printer id>" of the user). A key whose name holds
// "Password" (scrambled passcodes) is never kept.
#pragma once

#include <optional>
#include <string>

#include "platform/print/PrintCore.h"

namespace platform::print {

// The domain of the printer; the id is escaped so that it stays one plain file name.
std::string printerMemoryDomain(const std::string& printerId);
// Sets each remembered entry into the settings (unlocked); false when nothing is remembered.
bool restorePrinterMemory(const std::string& printerId, PrintSettings& settings);
// Replaces the printer's memory with the settings, less the password keys.
bool keepPrinterMemory(const std::string& printerId, const PrintSettings& settings);
// Whether a key may be kept.
bool isRememberedKey(std::string_view key);

}  // namespace platform::print
