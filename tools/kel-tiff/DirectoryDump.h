#pragma once

#include <ostream>
#include <string>

// Lists every directory of a TIFF file: each tag's number, type, count and values, one line a
// tag in tiffdump's layout. Returns the exit status: 0, or 1 when the file cannot be walked.
int dump_tiff_directories(const std::string& path, std::ostream& out, std::ostream& err);
