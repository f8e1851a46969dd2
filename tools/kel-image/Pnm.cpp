#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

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

// n bytes of 16-bit samples from one byte order to the other; an odd last byte is copied.
void swap_16bit(const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const std::uint8_t first = from[i];
        to[i] = from[i + 1];
        to[i + 1] = first;
    }
    if (i < n) {
        to[i] = from[i];
    }
}

// 16-bit samples between the file's big-endian order and host order (the same swap).
void swap_16bit(std::vector<std::uint8_t>& samples) {
    if (!host_is_little_endian()) {
        return;
    }
    swap_16bit(samples.data(), samples.data(), samples.size());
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
// maxval to the full range of their bits. The file's bytes become the samples in place.
bool take_samples(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t at,
                  std::uint64_t maxval, Image& image) {
    const std::uint64_t plane = image.row_bytes() * image.height;
    if (plane / image.height != image.row_bytes() || bytes.size() - at < plane) {
        return fail(path, "PNM data shorter than its header says");
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(at));
    bytes.resize(plane);
    image.samples = std::move(bytes);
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

bool parse_pam(const std::string& path, std::vector<std::uint8_t>& bytes, Image& image) {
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

bool parse_pnm(const std::string& path, std::vector<std::uint8_t>& bytes, Image& image) {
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

// Everything the descriptor still gives, in large reads; a regular file is sized once by its
// length (one byte more, so that a file grown since is still read to its end).
bool read_all(int fd, std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t step = std::size_t{1} << 20;
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    try {
        bytes.resize(sized ? static_cast<std::size_t>(info.st_size) + 1 : step);
        std::size_t got = 0;
        for (;;) {
            if (got == bytes.size()) {
                bytes.resize(bytes.size() * 2);
            }
            const ssize_t n =
                ::read(fd, bytes.data() + got, std::min(bytes.size() - got, std::size_t{1} << 30));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return false;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A file being written: the bytes go straight out, no copy of them is kept.
class FileOut {
public:
    explicit FileOut(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {}
    FileOut(const FileOut&) = delete;
    FileOut& operator=(const FileOut&) = delete;
    ~FileOut() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    void write(const std::uint8_t* data, std::size_t n) {
        while (ok_ && n > 0) {
            const ssize_t done = ::write(fd_, data, std::min(n, std::size_t{1} << 30));
            if (done < 0 && errno == EINTR) {
                continue;
            }
            ok_ = done > 0;
            data += ok_ ? done : 0;
            n -= ok_ ? static_cast<std::size_t>(done) : 0;
        }
    }
    // Each piece of n bytes made by change(from, to, n, offset) into a scratch block.
    template <class Change>
    void write_changed(const std::vector<std::uint8_t>& samples, Change change) {
        std::vector<std::uint8_t> block(std::min(samples.size(), std::size_t{1} << 20));
        for (std::size_t at = 0; ok_ && at < samples.size(); at += block.size()) {
            const std::size_t n = std::min(block.size(), samples.size() - at);
            change(samples.data() + at, block.data(), n, at);
            write(block.data(), n);
        }
    }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 && ok_;
    }

private:
    int fd_;
    bool ok_ = fd_ >= 0;
};

// A gray image's bits inverted for PBM (1 is black there, white in gray); padding stays 0.
void invert_bilevel(const std::uint8_t* from, std::uint8_t* to, std::size_t n, std::size_t offset,
                    std::uint64_t row, std::uint8_t keep) {
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = static_cast<std::uint8_t>(~from[i]);
    }
    // The last byte of every row that ends within this piece.
    for (std::uint64_t end = (offset / row + 1) * row; end <= offset + n; end += row) {
        to[end - 1 - offset] &= keep;
    }
}

}  // namespace

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail(path, "cannot open");
    }
    const bool read = read_all(fd, bytes);
    ::close(fd);
    return read || fail(path, "cannot read");
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FileOut out(path);
    out.write(bytes.data(), bytes.size());
    return out.close() || fail(path, "cannot write");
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
    FileOut out(path);
    out.write(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
    if (image.bits == 16 && host_is_little_endian()) {
        out.write_changed(image.samples,
                          [](const std::uint8_t* from, std::uint8_t* to, std::size_t n,
                             std::size_t) { swap_16bit(from, to, n); });
    } else if (bilevel && image.tone == Tone::gray) {
        const unsigned tail = image.width % 8;
        const auto keep = static_cast<std::uint8_t>(tail == 0 ? 0xFF : 0xFF << (8 - tail));
        out.write_changed(image.samples, [row, keep](const std::uint8_t* from, std::uint8_t* to,
                                                     std::size_t n, std::size_t offset) {
            invert_bilevel(from, to, n, offset, row, keep);
        });
    } else {
        out.write(image.samples.data(), image.samples.size());
    }
    return out.close() || fail(path, "cannot write");
}

}  // namespace kel_image
