// The built-in writers of the image destinations.
#pragma once

#include <string>

#include "platform/imageio/ImageIO.h"

namespace platform::imageio {

bool writePNG(const std::string& path, ImageRows& rows);
bool writeBMP(const std::string& path, ImageRows& rows);

// Pixels per metre from dots per inch, 0 when unknown.
std::uint32_t pixelsPerMetre(double dpi);

}  // namespace platform::imageio
