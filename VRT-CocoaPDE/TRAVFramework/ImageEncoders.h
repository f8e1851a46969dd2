// Encoders of the picture conversion that Qt has no writer for: GIF through giflib (a 256-colour
// palette) and JPEG 2000 through OpenJPEG (lossless JP2 file).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class QImage;

namespace trav {

std::optional<std::vector<std::uint8_t>> EncodeGif(const QImage& image);
std::optional<std::vector<std::uint8_t>> EncodeJpeg2000(const QImage& image);

}  // namespace trav
