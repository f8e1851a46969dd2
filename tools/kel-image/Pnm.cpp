#include <algorithm>
#include <cctype>
#include <cerrno>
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
    // The reader serves several tools: the message names the one running.
    std::cerr << program_invocation_short_name << ": " << path << ": " << why << "\n";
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

// Samples of another maxval than 255 or 65535 stretched to the full range of their bits, so that
// a maxval 1 page stays black and white; a sample above the maxval is refused.
bool scale_to_full_range(const std::string& path, std::uint64_t maxval, Image& image) {
    const std::uint64_t full = image.bits == 16 ? 65535 : 255;
    if (image.bits == 1 || maxval == full) {
        return true;
    }
    const auto scale = [&](std::uint64_t sample, std::uint64_t& scaled) {
        if (sample > maxval) {
            return false;
        }
        scaled = (sample * full + maxval / 2) / maxval;
        return true;
    };
    std::uint64_t scaled = 0;
    if (image.bits == 8) {
        for (std::uint8_t& sample : image.samples) {
            if (!scale(sample, scaled)) {
                return fail(path, "PNM sample above its maxval");
            }
            sample = static_cast<std::uint8_t>(scaled);
        }
        return true;
    }
    for (std::size_t i = 0; i + 1 < image.samples.size(); i += 2) {
        std::uint16_t sample = 0;
        std::memcpy(&sample, &image.samples[i], 2);
        if (!scale(sample, scaled)) {
            return fail(path, "PNM sample above its maxval");
        }
        sample = static_cast<std::uint16_t>(scaled);
        std::memcpy(&image.samples[i], &sample, 2);
    }
    return true;
}

// The samples after a header ending at `at`, 16-bit ones turned to host order, scaled from
// maxval to the full range of their bits.
bool take_samples(const std::string& path, const std::vector<std::uint8_t>& bytes, std::size_t at,
                  std::uint64_t maxval, Image& image) {
    const std::uint64_t plane = image.row_bytes() * image.height;
    if (plane / image.height != image.row_bytes() || bytes.size() - at < plane) {
        return fail(path, "PNM data shorter than its header says");
    }
    image.samples.assign(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(at + plane));
    if (image.bits == 16) {
        swap_16bit(image.samples);
    }
    return scale_to_full_range(path, maxval, image);
}

// One header line of a PAM: a keyword and its value, comments and blank lines skipped.
bool pam_line(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::string& key,
              std::string& value) {
    while (at < bytes.size()) {
        const std::size_t end =
            std::find(bytes.begin() + static_cast<long>(at), bytes.end(), std::uint8_t{'\n'}) -
            bytes.begin();
        if (end == bytes.size()) {
            return false;
        }
        std::string line(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(end));
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const std::size_t key_end = line.find_first_of(" \t\r", first);
        key =
            line.substr(first, key_end == std::string::npos ? std::string::npos : key_end - first);
        const std::size_t value_at = key_end == std::string::npos
                                         ? std::string::npos
                                         : line.find_first_not_of(" \t", key_end);
        value = value_at == std::string::npos ? "" : line.substr(value_at);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())) != 0) {
            value.pop_back();
        }
        return true;
    }
    return false;
}

bool pam_number(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
    std::size_t at = 0;
    const std::vector<std::uint8_t> digits(text.begin(), text.end());
    return header_number(digits, at, value) && at == digits.size() && value != 0 && value <= limit;
}

constexpr Tone pam_tones[] = {Tone::gray, Tone::unknown, Tone::rgb, Tone::cmyk};
constexpr const char* pam_tuple_types[] = {"GRAYSCALE", "", "RGB", "CMYK"};

bool parse_pam(const std::string& path, const std::vector<std::uint8_t>& bytes, Image& image) {
    std::size_t at = 3;
    std::uint64_t width = 0, height = 0, depth = 0, maxval = 0;
    std::string tuple_type;
    std::string key, value;
    bool ended = false;
    while (!ended && pam_line(bytes, at, key, value)) {
        bool ok = true;
        if (key == "WIDTH") {
            ok = pam_number(value, 0xFFFFFFFFu, width);
        } else if (key == "HEIGHT") {
            ok = pam_number(value, 0xFFFFFFFFu, height);
        } else if (key == "DEPTH") {
            ok = pam_number(value, 4, depth);
        } else if (key == "MAXVAL") {
            ok = pam_number(value, 65535, maxval);
        } else if (key == "TUPLTYPE") {
            tuple_type = value;
        } else if (key == "ENDHDR") {
            ended = true;
        } else {
            ok = false;
        }
        if (!ok) {
            return fail(path, "malformed or unsupported PAM header line");
        }
    }
    if (!ended || width == 0 || height == 0 || depth == 0 || maxval == 0) {
        return fail(path, "PAM header without WIDTH, HEIGHT, DEPTH (1 to 4), MAXVAL or ENDHDR");
    }
    if (!tuple_type.empty() && tuple_type != pam_tuple_types[depth - 1]) {
        return fail(path, "PAM TUPLTYPE must be GRAYSCALE, RGB or CMYK for its depth");
    }
    image.width = width;
    image.height = height;
    image.channels = static_cast<unsigned>(depth);
    image.bits = maxval > 255 ? 16 : 8;
    image.tone = pam_tones[depth - 1];
    return take_samples(path, bytes, at, maxval, image);
}

bool parse_pnm(const std::string& path, const std::vector<std::uint8_t>& bytes, Image& image) {
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] == '7' && bytes[2] == '\n') {
        return parse_pam(path, bytes, image);
    }
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] < '4' || bytes[1] > '6')) {
        return fail(path, "not a binary PNM (P4, P5, P6 or P7)");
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
    return take_samples(path, bytes, at, maxval, image);
}

bool ends_with(const std::string& path, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return path.size() >= n && path.compare(path.size() - n, n, suffix) == 0;
}

// The PNM or PAM header of an image of 8- or 16-bit samples.
std::string pnm_head(const Image& image, bool pam) {
    const std::string maxval = image.bits == 16 ? "65535" : "255";
    const std::string size = std::to_string(image.width) + " " + std::to_string(image.height);
    if (!pam) {
        return (image.channels == 1 ? "P5\n" : "P6\n") + size + "\n" + maxval + "\n";
    }
    std::string head = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
                       std::to_string(image.height) + "\nDEPTH " + std::to_string(image.channels) +
                       "\nMAXVAL " + maxval + "\n";
    const std::string tuple_type = pam_tuple_types[image.channels - 1];
    if (!tuple_type.empty()) {
        head += "TUPLTYPE " + tuple_type + "\n";
    }
    return head + "ENDHDR\n";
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
    if (ends_with(path, ".raw")) {
        return write_file(path, image.samples);
    }
    // A header the samples do not fill would stand for a picture that was never decoded.
    const std::uint64_t row = image.row_bytes();
    if (image.height == 0 || row == 0 || image.samples.size() / row != image.height ||
        image.samples.size() % row != 0) {
        return fail(path, "the samples do not fill the image");
    }
    const bool bilevel = image.bits == 1 && image.channels == 1;
    const bool whole = image.bits == 8 || image.bits == 16;
    const bool pam = whole && image.channels >= 1 && image.channels <= 4 &&
                     (ends_with(path, ".pam") || image.channels == 2 || image.channels == 4);
    const bool pnm = whole && (image.channels == 1 || image.channels == 3);
    if (!bilevel && !pam && !pnm) {
        return fail(path,
                    "PNM holds 1-bit gray, 8/16-bit gray or RGB only, PAM 8/16 bits of 1 to 4 "
                    "channels; use OUT.raw");
    }
    const std::string head =
        bilevel ? "P4\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n"
                : pnm_head(image, pam);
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
