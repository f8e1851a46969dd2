// libjpeg-turbo as the outside reader and writer the codec's streams are checked against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvjpeg_testing {

struct DecodedStream {
    bool ok = false;
    std::string error;
    int warnings = 0;
    std::uint32_t width = 0, height = 0, components = 0;
    int h_samp[3] = {}, v_samp[3] = {};
    unsigned restart_interval = 0;
    // Quantisation tables 0 and 1 in natural order (empty when absent).
    std::vector<std::uint16_t> qtable[2];
    // Decoded samples, interleaved, in the stream's own colour space (no conversion).
    std::vector<std::uint8_t> pixels;
};

DecodedStream libjpeg_decode(const std::vector<std::uint8_t>& stream);

// The decoder's reference settings: fast integer inverse DCT, chroma by replication, the
// given scale; the stream's own colour space unless gray or RGB is asked for.
struct OracleOptions {
    unsigned scale_denom = 1;
    bool gray = false;
    bool rgb = false;
    // The accurate integer inverse DCT instead of the fast one.
    bool accurate = false;
};
DecodedStream libjpeg_decode(const std::vector<std::uint8_t>& stream, const OracleOptions& options);

// libjpeg-turbo's own baseline stream of the same samples (YCbCr in, no colour conversion).
std::vector<std::uint8_t> libjpeg_encode(const std::vector<std::uint8_t>& pixels,
                                         std::uint32_t width, std::uint32_t height,
                                         std::uint32_t channels, std::uint32_t sampling,
                                         int quality, bool fast_dct);

// TIFF-style abbreviated streams: the tables alone (default tables, quality 75), an image
// without tables, or an image without quantisation tables but with its own optimised Huffman
// tables (which redefine tables 0 and 1).
enum class AbbreviatedPart { kTables, kImage, kImageWithOwnHuffman };
std::vector<std::uint8_t> libjpeg_abbreviated(const std::vector<std::uint8_t>& pixels,
                                              std::uint32_t width, std::uint32_t height,
                                              std::uint32_t channels, AbbreviatedPart part);

// The tables jpeg_set_quality gives, natural order: luminance, chrominance.
std::vector<std::uint16_t> libjpeg_quality_table(int quality, int which);

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace qvjpeg_testing
