// The client information a printed job carries for the printer's job accounting: the computer
// name, the host name, the client's network address and the local date and time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/print/PrintCore.h"

namespace account {

inline constexpr std::size_t kClientAddressSize = 40;
inline constexpr std::size_t kDateTimeSize = 17;

// Writes every client entry in order; false at the first entry that cannot be written, the
// later ones then not written.
bool SetInformationToTicket(platform::print::PMPrintSettings settings, bool lock);

// The address of the primary IPv4 service when its interface is active, else the last address
// of the primary IPv6 service that is not link-local (the last link-local one when all are).
std::optional<std::string> getHostIPv4Address();

// "I" and two hexadecimal digits per dotted group, or "6" and the 32 digits of an IPv6 address
// written out in full (case kept, zone dropped); empty for anything malformed.
void GetClientIPAddress(std::string_view address, char (&out)[kClientAddressSize]);

// The text with bytes outside lowest..highest turned into "_" (a right single quotation mark
// into "___"), at most 32 bytes of whole characters; empty for an absent text, one that does
// not fit the byte limit, or spaces only.
bool SetCFStringToTicketWithByteFilter(platform::print::PMPrintSettings settings,
                                       const std::optional<std::string>& string,
                                       std::string_view key, bool lock, int lowest, int highest,
                                       int limit);

bool SetCStringToTicket(platform::print::PMPrintSettings settings, const char* text,
                        std::string_view key, bool lock);

// MM/DD/YYYY and HH:MM:SS of the current instant rounded to the whole second, local time.
void GetCurrentDateAndTime(char (&date)[kDateTimeSize], char (&time)[kDateTimeSize]);

}  // namespace account
