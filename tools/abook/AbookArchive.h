// abook archive / abook decode: keyed archives of address-book records, as the editor puts
// them on the pasteboard.
#pragma once

#include <string>
#include <vector>

// archive [--kind K NUMBER NAME VALUE]... --out FILE
int runArchive(const std::vector<std::string>& args);
// decode FILE: one line per record.
int runDecode(const std::vector<std::string>& args);
