// abook dump and abook load: a device's address book read whole and printed as a listing, or
// a listing written to the device.
#pragma once

#include <string>
#include <vector>

int runDump(const std::vector<std::string>& args);
int runLoad(const std::vector<std::string>& args);
