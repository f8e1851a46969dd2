// abook dump and abook load: a device's address book read whole and printed as a listing, or
// a listing written to the device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

// Decimal, or hexadecimal after "0x" (USB location ids).
bool parseAbookNumber(const std::string& text, std::uint32_t& out);
// "abook: WHAT failed with status 0x..." on stderr; answers the exit code 1.
int abookFailed(const char* what, std::uint32_t status);

// The device's address book by the options of abook dump; none, with the exit code of the
// usage text or the failure, when it cannot be read.
std::optional<comKorvalenNdLoomfieldScannerMRVRecordDatas> readDeviceAddressBook(
    const std::vector<std::string>& args, int* exitCode);

int runDump(const std::vector<std::string>& args);
int runLoad(const std::vector<std::string>& args);
