// Streams made at test time by libjpeg-turbo's programs (cjpeg, jpegtran) from samples of ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvjpeg_testing {

struct Samples {
    std::uint32_t width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
};

// Sharp edges and flat areas, the kind of content a text page gives.
Samples synthetic_samples(std::uint32_t width, std::uint32_t height, std::uint32_t channels);
Samples photo_samples(std::uint32_t width, std::uint32_t height, std::uint32_t channels);
// Pure primaries, white and black in patches whose edges cross the blocks: the transform rings
// past the sample range in luminance and chroma alike.
Samples saturated_samples(std::uint32_t width, std::uint32_t height);

// `cjpeg <arguments>` over the samples as a PNM file; empty when the program fails.
std::vector<std::uint8_t> cjpeg_stream(const Samples& samples, const std::string& arguments);
// `jpegtran <arguments>` over a stream.
std::vector<std::uint8_t> jpegtran_stream(const std::vector<std::uint8_t>& stream,
                                          const std::string& arguments);

std::string temporary_path(const std::string& name);
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::string& path);

}  // namespace qvjpeg_testing
