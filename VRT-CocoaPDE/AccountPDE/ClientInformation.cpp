/*
 * Writes the machine name, host name, client address and the current date and time into the print
 * settings, each as text under a key with a common prefix. SetInformationToTicket gathers the
 * values in turn; the machine name goes through the byte filter, the others through
 * SetCStringToTicket. It stops at the first write that fails, so entries written before it stay in
 * the settings. Exceptions are turned into a false result.
 */
#include "VRT-CocoaPDE/AccountPDE/ClientInformation.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "platform/clock/Clock.h"
#include "platform/netstate/MachineName.h"
#include "platform/text/Text.h"

namespace account {
namespace {

using StringUtility = comKorvalenNdLoomfieldScannerMRVStringUtility;

constexpr char kPrefix[] = "com.korvalen.nd.kqm.printsettings.";
constexpr std::size_t kFilteredNameBytes = 32;
constexpr std::size_t kHostNameBytes = 64;

std::string keyNamed(const char* name) { return std::string(kPrefix) + name; }

// The value of the byte filter's steps 1 to 3, before the bytes are filtered.
std::string limitedName(const std::optional<std::string>& string, int limit) {
    const std::size_t bytes = limit <= 0 ? 256 : static_cast<std::size_t>(limit);
    // The limit counts a terminating zero: 64 admits up to 63 bytes, and a limit of 0 or less
    // admits 255. A longer name is not cut but becomes empty; only an admitted name over 32 bytes
    // is shortened below.
    if (!string || string->size() > bytes - 1 || !platform::text::isValidUtf8(*string)) return {};
    std::string text = *string;
    if (text.size() > kFilteredNameBytes) {
        // Cut at the last whole character, so the value stays UTF-8 and can be written.
        text =
            StringUtility::stringByLimitString_numberOfUtf8ByteMaxLength(text, kFilteredNameBytes)
                .value_or("");
    }
    // A name that is empty or made only of spaces counts as no name.
    if (text.find_first_not_of(' ') == std::string::npos) return {};
    return text;
}

// Replaces bytes in place without changing the length, so the 32-byte limit still holds
// afterwards.
void filterBytes(std::string& text, int lowest, int highest) {
    static constexpr char kRightQuote[] = "\xE2\x80\x99";
    for (std::size_t at = 0; at < text.size();) {
        // The typographic apostrophe is matched before the range test, because its bytes 226, 128
        // and 153 would all pass a range of 32 to 254. "Lab’s Mac" becomes "Lab___s Mac".
        if (text.compare(at, 3, kRightQuote) == 0) {
            text.replace(at, 3, "___");
            at += 3;
            continue;
        }
        // Without the cast, bytes above 127 would be negative where char is signed and would all
        // fall below the lowest value.
        const int byte = static_cast<unsigned char>(text[at]);
        if (byte < lowest || byte > highest) text[at] = '_';
        ++at;
    }
}

}  // namespace

bool SetCFStringToTicketWithByteFilter(platform::print::PMPrintSettings settings,
                                       const std::optional<std::string>& string,
                                       std::string_view key, bool lock, int lowest, int highest,
                                       int limit) {
    try {
        std::string value = limitedName(string, limit);
        filterBytes(value, lowest, highest);
        // A refused name is still written, as an empty string; success depends on the store's
        // result alone.
        return trav::SetValueToSettingsWithTicketKeyAndLock(value.c_str(), settings, key, lock) ==
               0;
    } catch (...) {
        return false;
    }
}

bool SetCStringToTicket(platform::print::PMPrintSettings settings, const char* text,
                        std::string_view key, bool lock) {
    try {
        // The zeroed buffer supplies the terminator, so only the text's own bytes are copied.
        // Null, invalid UTF-8 or text of 256 bytes or more leaves it empty, and the empty text is
        // written.
        char buffer[256] = {};
        if (text != nullptr && platform::text::isValidUtf8(text) &&
            std::strlen(text) < sizeof buffer)
            std::memcpy(buffer, text, std::strlen(text));
        if (settings != nullptr)
            platform::print::PMPrintSettingsSetValue(settings, key, buffer, lock);
        return trav::SetValueToSettingsWithTicketKeyAndLock(buffer, settings, key, lock) == 0;
    } catch (...) {
        return false;
    }
}

void GetCurrentDateAndTime(char (&date)[kDateTimeSize], char (&time)[kDateTimeSize]) {
    std::memset(date, 0, sizeof date);
    std::memset(time, 0, sizeof time);
    const platform::Clock& clock = platform::clock();
    platform::WallTime now = clock.now();
    // Rounded as one instant, so 23:59:59.6 reads as the next day's 00:00:00, never as ":60".
    if (now.milliseconds >= 500) ++now.seconds;
    now.milliseconds = 0;
    const platform::LocalTime local = clock.toLocal(now);
    // The remainders bound the digits of each field, so a date takes 10 characters and a time 8,
    // each plus a terminating zero.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", local.month % 100, local.day % 100,
                  local.year % 10000);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.hour % 100, local.minute % 100,
                  local.second % 100);
}

bool SetInformationToTicket(platform::print::PMPrintSettings settings, bool lock) {
    try {
        // The range 32 to 254 turns control bytes below 32 and the byte 255 into "_".
        if (!SetCFStringToTicketWithByteFilter(settings, platform::CSCopyMachineName(),
                                               keyNamed("JBAMacHostNameStringTicket"), lock, 32,
                                               254, 64))
            return false;
        char host[kHostNameBytes + 1] = {};
        if (gethostname(host, kHostNameBytes) != 0) host[0] = '\0';
        // gethostname need not terminate a name it had to cut, so the spare last byte is set to
        // zero.
        host[kHostNameBytes] = '\0';
        const std::optional<std::string> address = getHostIPv4Address();
        char addressText[kClientAddressSize] = {};
        if (address) GetClientIPAddress(*address, addressText);
        if (!SetCStringToTicket(settings, host, keyNamed("JBAHostNameStringTicket"), lock))
            return false;
        // Having no address is not a failure: the entry is skipped and the rest goes on. An
        // address that could not be formatted is written as empty text.
        if (address &&
            !SetCStringToTicket(settings, addressText, keyNamed("JBAIPAddressStringTicket"), lock))
            return false;
        char date[kDateTimeSize], time[kDateTimeSize];
        // Date and time come from one clock reading, so they cannot fall on different sides of
        // midnight.
        GetCurrentDateAndTime(date, time);
        return SetCStringToTicket(settings, date, keyNamed("JBALdraPrintDateTicketKey"), lock) &&
               SetCStringToTicket(settings, time, keyNamed("JBALdraPrintTimeTicketKey"), lock);
    } catch (...) {
        return false;
    }
}

}  // namespace account
