// The Windows bitmap layout the print path takes: rows stored bottom-up, 72 dots per inch
// (2835 pixels per metre) both ways, 1, 4, 8 or 24 bits per pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class QImage;

namespace trav {

inline constexpr int kBmpConvertFailed = 1001;
inline constexpr std::int32_t kPixelsPerMetreAt72Dpi = 2835;

void WriteDword(std::uint8_t* buffer, std::uint32_t value);
void WriteWord(std::uint8_t* buffer, std::uint16_t value);

// Rewrites the file in place into the target layout, keeping its length: a top-down image is
// flipped, 32 bits become 24, resolutions become 2835, the colour table stays. 0; -50 for no
// data; 1001, with the data unchanged, for a depth other than 1, 4, 8, 24 and 32, a compressed
// image, or a header that does not fit the data.
int VerticalReverse(std::vector<std::uint8_t>* data);

// The image as a 24-bit file already in the target layout; none when it is too large for the
// format's 32-bit sizes.
std::optional<std::vector<std::uint8_t>> EncodeBmp(const QImage& image);

}  // namespace trav
