#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tools/kel-image/Image.h"

namespace kel_image {

namespace {

// Reads the next header number, skipping white space and comments.
bool header_number(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::uint64_t& value) {
    while (at < bytes.size()) {
        if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') {
                ++at;
            }
        } else if (std::isspace(bytes[at]) != 0) {
            ++at;
        } else {
            break;
        }
    }
    if (at >= bytes.size() || std::isdigit(bytes[at]) == 0) {
        return false;
    }
    value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at]) != 0) {
        value = value * 10 + (bytes[at++] - '0');
        if (value > 0xFFFFFFFFull) {
            return false;
        }
    }
    return true;
}

bool fail(const std::string& path, const char* why) {
    std::cerr << "kel-image: " << path << ": " << why << "\n";
    return false;
}

bool host_is_little_endian() {
    const std::uint16_t one = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// 16-bit samples between the file's big-endian order and host order (the same swap).
void swap_16bit(std::vector<std::uint8_t>& samples) {
    if (!host_is_little_endian()) {
        return;
    }
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        std::swap(samples[i], samples[i + 1]);
    }
}

bool parse_pnm(const std::string& path, const std::vector<std::uint8_t>& bytes, Image& image) {
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] < '4' || bytes[1] > '6')) {
        return fail(path, "not a binary PNM (P4, P5 or P6)");
    }
    const char kind = static_cast<char>(bytes[1]);
    std::size_t at = 2;
    std::uint64_t maxval = 1;
    if (!header_number(bytes, at, image.width) || !header_number(bytes, at, image.height) ||
        (kind != '4' && !header_number(bytes, at, maxval))) {
        return fail(path, "malformed PNM header");
    }
    if (image.width == 0 || image.height == 0 || maxval == 0 || maxval > 65535 ||
        at >= bytes.size() || std::isspace(bytes[at]) == 0) {
        return fail(path, "unsupported PNM header");
    }
    ++at;
    image.channels = kind == '6' ? 3 : 1;
    image.bits = kind == '4' ? 1 : maxval > 255 ? 16 : 8;
    image.tone = kind == '4' ? Tone::gray_reverse : kind == '6' ? Tone::rgb : Tone::gray;
    const std::uint64_t plane = image.row_bytes() * image.height;
    if (plane / image.height != image.row_bytes() || bytes.size() - at < plane) {
        return fail(path, "PNM data shorter than its header says");
    }
    image.samples.assign(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(at + plane));
    if (image.bits == 16) {
        swap_16bit(image.samples);
    }
    return true;
}

}  // namespace

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(path, "cannot open");
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() || fail(path, "cannot read");
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    out.close();
    return !out.fail() || fail(path, "cannot write");
}

bool read_pnm(const std::string& path, Image& image) {
    std::vector<std::uint8_t> bytes;
    return read_file(path, bytes) && parse_pnm(path, bytes, image);
}

bool write_image(const std::string& path, const Image& image) {
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".raw") == 0) {
        return write_file(path, image.samples);
    }
    const bool bilevel = image.bits == 1 && image.channels == 1;
    const bool gray = image.channels == 1 && (image.bits == 8 || image.bits == 16);
    const bool rgb = image.channels == 3 && (image.bits == 8 || image.bits == 16);
    if (!bilevel && !gray && !rgb) {
        return fail(path, "PNM holds 1-bit gray, 8/16-bit gray or RGB only; use OUT.raw");
    }
    std::string head = bilevel ? "P4\n" : gray ? "P5\n" : "P6\n";
    head += std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
    if (!bilevel) {
        head += image.bits == 16 ? "65535\n" : "255\n";
    }
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    std::vector<std::uint8_t> samples = image.samples;
    if (image.bits == 16) {
        swap_16bit(samples);
    }
    if (bilevel && image.tone == Tone::gray) {
        // PBM's 1 is black; a gray image's 1 is white.
        const std::uint64_t row = image.row_bytes();
        const unsigned tail = image.width % 8;
        const auto keep = static_cast<std::uint8_t>(tail == 0 ? 0xFF : 0xFF << (8 - tail));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::uint8_t>(~samples[i]);
            if ((i + 1) % row == 0) {
                samples[i] &= keep;  // padding stays 0
            }
        }
    }
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return write_file(path, bytes);
}

}  // namespace kel_image
