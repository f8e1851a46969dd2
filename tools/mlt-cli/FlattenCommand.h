#pragma once

#include <string>

// Reads a layered page from an AMF stream, unifies its layers and flattens them at the
// factors, and writes the raster as PNM (PAM for four channels); 0, or 1 with a message.
int mlt_cli_flatten(const std::string& in_path, const std::string& out_path, double x_factor,
                    double y_factor);
