// abook dump and abook load: a device's address book read whole and printed as a listing, or
// a listing written to the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decimal, or hexadecimal after "0x" (USB location ids).
bool parseAbookNumber(const std::string& text, std::uint32_t& out);

int runDump(const std::vector<std::string>& args);
int runLoad(const std::vector<std::string>& args);
