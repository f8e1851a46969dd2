#pragma once

#include <ostream>
#include <string>

// Describes one page of a TIFF file, one "key value" line each: width, height,
// bits_per_sample, channels, color_type, encode_type, x_resolution, y_resolution,
// resolution_unit and the file's pages. Returns the exit status: 0, or 1 when the page cannot
// be loaded (the job's status goes to err).
int print_tiff_info(const std::string& path, unsigned int page, std::ostream& out,
                    std::ostream& err);
