// abook's PC-fax link command:
//   myfax-links [--file NAME]
// makes NAME (default "default_zu.pxd") the editor's current PC-fax file, refreshes the links
// of the sibling-model folders to it and prints what the catalogue then gathers.
#pragma once

#include <string>
#include <vector>

int runMyFaxLinks(const std::vector<std::string>& args);
