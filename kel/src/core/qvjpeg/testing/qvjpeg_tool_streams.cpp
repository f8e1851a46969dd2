/*
 * Builds pixel patterns in memory, wraps them as PNM files and turns them into JPEG streams by
 * running external programs. cjpeg_stream() and jpegtran_stream() both go through run(), which
 * hands data over in temporary files and reads the result back. Failures on that path surface as
 * an empty vector rather than an error code, so a caller has to check for emptiness before using
 * the stream.
 */
#include "kel/src/core/qvjpeg/testing/qvjpeg_tool_streams.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"

namespace qvjpeg_testing {
namespace {

// Binary PNM: a text header, then the samples unchanged. A 2 x 1 grey image gives "P5\n2 1\n255\n"
// and 2 bytes, 13 in all. Every channel count but 1 gets the P6 header, which promises three
// samples per pixel.
std::vector<std::uint8_t> pnm_bytes(const Samples& s) {
    const std::string head = std::string(s.channels == 1 ? "P5\n" : "P6\n") +
                             std::to_string(s.width) + " " + std::to_string(s.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), s.pixels.begin(), s.pixels.end());
    return bytes;
}

// The command line goes through the shell, so arguments may hold several options separated by
// spaces. The suffix applies to the input file only.
std::vector<std::uint8_t> run(const std::string& program, const std::string& arguments,
                              const std::vector<std::uint8_t>& input, const char* suffix) {
    const std::string in = temporary_path(std::string("in") + suffix);
    const std::string out = temporary_path("out.jpg");
    if (!write_file(in, input)) return {};
    const std::string command =
        program + " " + arguments + " -outfile " + out + " " + in + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // The output is read only on exit status 0, so a partly written file is not taken for a
    // stream, and it must be read before the files are removed.
    std::vector<std::uint8_t> result = status == 0 ? read_file(out) : std::vector<std::uint8_t>{};
    std::remove(in.c_str());
    std::remove(out.c_str());
    return result;
}

}  // namespace

Samples synthetic_samples(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    Samples s{width, height, channels,
              std::vector<std::uint8_t>(std::size_t{width} * height * channels)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Ink is the union of vertical bars 3 wide every 15 columns, horizontal bars 4 high
            // every 28 rows and diagonals 2 wide every 23 pixels.
            const bool ink = ((x / 3) % 5 == 0) || ((y / 4) % 7 == 1) || (x + y) % 23 < 2;
            for (std::uint32_t c = 0; c < channels; ++c) {
                const int base =
                    ink ? 20 + 30 * static_cast<int>(c) : 235 - 40 * static_cast<int>(c);
                // The left third keeps dark ink on light ground and the rest is inverted: in
                // channel 0 ink is 20 on the left and 235 on the right.
                s.pixels[(std::size_t{y} * width + x) * channels + c] =
                    static_cast<std::uint8_t>(x < width / 3 ? base : 255 - base);
            }
        }
    }
    return s;
}

Samples photo_samples(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    return {width, height, channels, photo_like(width, height, channels)};
}

Samples saturated_samples(std::uint32_t width, std::uint32_t height) {
    static constexpr std::uint8_t kColours[][3] = {{255, 255, 255}, {255, 0, 0},  {0, 255, 0},
                                                   {0, 0, 255},     {0, 0, 0},    {255, 255, 0},
                                                   {0, 255, 255},   {255, 0, 255}};
    Samples s{width, height, 3, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Steps of 5, 7 and 13 pixels keep the edges off the 8-pixel grid. At x = 12, y = 8
            // the sum is 2 + 3 + 1 = 6, which is cyan.
            const std::uint32_t patch = (x / 5 + (y / 7) * 3 + (x + y) / 13) % 8;
            for (std::uint32_t c = 0; c < 3; ++c)
                s.pixels[(std::size_t{y} * width + x) * 3 + c] = kColours[patch][c];
        }
    }
    return s;
}

std::vector<std::uint8_t> cjpeg_stream(const Samples& samples, const std::string& arguments) {
    return run("cjpeg", arguments, pnm_bytes(samples), samples.channels == 1 ? ".pgm" : ".ppm");
}

std::vector<std::uint8_t> jpegtran_stream(const std::vector<std::uint8_t>& stream,
                                          const std::string& arguments) {
    return run("jpegtran", arguments, stream, ".jpg");
}

// The process id separates programs running at once, and the atomic counter separates calls and
// threads within one. Only a name is made; no file is created.
std::string temporary_path(const std::string& name) {
    static std::atomic<int> counter{0};
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/qvjpeg-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++) + "-" + name;
}

// A path that cannot be opened leaves the stream failed, the write then does nothing and the
// result is false.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace qvjpeg_testing
