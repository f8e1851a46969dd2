/*
 * Keeps a printer's settings as one preferences domain per printer id and loads them back. Both
 * directions build the domain name from the escaped id and apply the same key filter, so a
 * password key is neither written nor taken from a domain that already holds one.
 */
#include "platform/print/PrinterMemory.h"

#include <cstdio>

#include "platform/defaults/UserDefaults.h"

namespace platform::print {
namespace {

constexpr std::string_view kDomainPrefix = "com.korvalen.nd.printdialoghost.printer.";
constexpr std::string_view kHostDomain = "com.korvalen.nd.printdialoghost";

bool isPlainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || (c == '.');
}

}  // namespace

std::string printerMemoryDomain(const std::string& printerId) {
    std::string domain(kDomainPrefix);
    for (std::size_t i = 0; i < printerId.size(); ++i) {
        const char c = printerId[i];
        // A dot is kept except first, so no name is "." or ".." or hidden.
        if (isPlainChar(c) && !(c == '.' && i == 0)) {
            domain.push_back(c);
        } else {
            // Room for "%", two hex digits and the final zero. The cast keeps a negative char from
            // being printed as more than two digits. As "%" is itself escaped, to %25, two
            // different ids cannot give the same name.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            domain += escaped;
        }
    }
    return domain;
}

// The word counts anywhere in the key, in exactly this case.
bool isRememberedKey(std::string_view key) { return key.find("Password") == std::string::npos; }

bool restorePrinterMemory(const std::string& printerId, PrintSettings& settings) {
    defaults::UserDefaults defaults{std::string(kHostDomain)};
    const auto kept = defaults.persistentDomainForName(printerMemoryDomain(printerId));
    if (!kept) return false;
    for (const auto& [key, value] : *kept) {
        // Values that are not strings are skipped.
        if (value.asString() != nullptr && isRememberedKey(key)) {
            settings.set(key, *value.asString(), false);
        }
    }
    return true;
}

bool keepPrinterMemory(const std::string& printerId, const PrintSettings& settings) {
    PlistValue::Dictionary kept;
    for (const auto& entry : settings.entries()) {
        if (isRememberedKey(entry.key))
            kept.insert_or_assign(entry.key, PlistValue::string(entry.value));
    }
    defaults::UserDefaults defaults{std::string(kHostDomain)};
    return defaults.setPersistentDomain_forName(kept, printerMemoryDomain(printerId));
}

}  // namespace platform::print
