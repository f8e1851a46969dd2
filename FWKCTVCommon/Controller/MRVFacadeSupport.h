// Small pieces shared by the facade's device operations: the target device's client, the
// password values and the alerts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"

class comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

// The entry commands' password: the text's number as 16 bits (0 without a text).
std::uint16_t mrvEntryPassword(const std::string* text);
// The bulk password: 0xFFFFFFFF for an empty text, else the text's number.
std::uint32_t mrvBulkPassword(const std::string& text);
// Security check of a password kind: 1 administrator (bit 0x8), 2 fax lock.
std::int32_t mrvSecurityCheckOf(std::uint32_t flags);

// A warning alert run application-modally; answers the button code.
long mrvRunWarningAlert(std::string_view messageKey, std::string_view informativeKey,
                        std::initializer_list<std::string_view> buttonKeys);

// Overwrites and empties a text holding a password.
void mrvWipeText(std::string& text);
