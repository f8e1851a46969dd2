#pragma once

#include <string>
#include <vector>

namespace qvtiff_testing {

// One entry line "<name> (<number>) <TYPE> (<type>) <count><<values>>", as tiffdump prints it
// and as kel-tiff dump prints it with the number for the name.
struct ListedEntry {
    unsigned int tag = 0;
    unsigned int type = 0;
    unsigned long count = 0;
    std::string values;
};

using ListedDirectory = std::vector<ListedEntry>;

// The directories of a listing, in the order they appear.
std::vector<ListedDirectory> parse_listing(const std::string& text);

// Same values: exact for integers and text, to the printed precision for the real types.
bool same_values(const ListedEntry& a, const ListedEntry& b);

// Standard output of a shell command; empty when it could not be run.
std::string command_output(const std::string& command);

}  // namespace qvtiff_testing
