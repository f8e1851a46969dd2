#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kel_image {

enum class Tone { gray, gray_reverse, rgb, none, cmyk, unknown };

// A raw image as the chain sees it: packed rows, 16-bit samples in host order.
struct Image {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    unsigned bits = 8;
    unsigned channels = 1;
    Tone tone = Tone::gray;
    std::vector<std::uint8_t> samples;

    std::uint64_t row_bytes() const { return (width * channels * bits + 7) / 8; }
};

// Binary PNM: P4 (1-bit gray_reverse, bits unchanged), P5 gray and P6 rgb with maxval up to
// 255 as 8-bit samples, above as 16-bit, scaled from maxval to 255 or 65535; PAM (P7) of depth 1 to
// 4 (gray, unknown, rgb, cmyk by depth) with TUPLTYPE GRAYSCALE, RGB, CMYK or none. False with a
// message on stderr.
bool read_pnm(const std::string& path, Image& image);

// PNM with maxval 255 or 65535; PAM for a path ending in ".pam" and for 2 or 4 channels; the
// bare samples when the path ends in ".raw".
bool write_image(const std::string& path, const Image& image);

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes);
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kel_image
