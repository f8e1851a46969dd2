// Page images of the device emulator: the pixels of a scanned page (a built-in test pattern or
// a PNM file stretched to the window) and the transfer forms the device sends them in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace device_emulator {

// The transfer area of one page in pixels, and where it starts on the glass.
struct PageGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 1;  // 1 grey, 3 colour
    std::uint32_t originX = 0;
    std::uint32_t originY = 0;
    bool blackAndWhite = false;  // grey samples forced to 0 or 255

    std::size_t bytesPerRow() const { return std::size_t{width} * channels; }
};

class ImageSource {
public:
    // The built-in pattern: squares of flat colour beside gradients, different on every page.
    ImageSource() = default;
    // A binary PNM file (P5 grey or P6 colour, maxval 255); none with a message for others.
    static std::optional<ImageSource> fromPnmFile(const std::string& path, std::string* error);
    static std::optional<ImageSource> fromPnm(std::span<const std::uint8_t> bytes,
                                              std::string* error);

    // The rows of one page, bytesPerRow() × height bytes, interleaved samples.
    std::vector<std::uint8_t> render(const PageGeometry& geometry, std::uint32_t page) const;

private:
    std::uint32_t width_ = 0, height_ = 0, channels_ = 0;
    std::vector<std::uint8_t> pixels_;  // empty: the pattern
};

// VELL stream of rows (width × channels bytes each); none when the encoder refuses.
std::optional<std::vector<std::uint8_t>> encodeVell(std::span<const std::uint8_t> rows,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t channels);
// Baseline JPEG of rows; none when the encoder fails.
std::optional<std::vector<std::uint8_t>> encodeJpeg(std::span<const std::uint8_t> rows,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t channels, int quality);

}  // namespace device_emulator
