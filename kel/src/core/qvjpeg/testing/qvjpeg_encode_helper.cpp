/*
 * Runs a whole encode into memory and makes repeatable test images for it. The encode goes through
 * create, init, optional density, start, one call per line and end, and coding goes on only while
 * the stages before returned 1. Output and allocations pass through a harness, which a caller can
 * supply to limit the sink or inspect it later.
 */
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"

#include <cmath>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"

namespace qvjpeg_testing {

EncodeResult encode_image(const std::vector<std::uint8_t>& pixels, const EncodeParams& params,
                          Harness* harness) {
    Harness local;
    Harness* h = harness ? harness : &local;
    EncodeResult r;
    const qvjpeg_allocator pair = CountingAllocator::pair();
    const qvjpeg_write_funcs funcs = MemorySink::funcs();
    qvjpeg_init(nullptr, nullptr);
    qvjpeg_info* info = qvjpegenc_create_for_writefuncs(&funcs, &pair, h, &r.init);
    if (!info) {
        qvjpeg_end(nullptr, nullptr);
        return r;
    }
    // Only the init call sees this value; the loop below aims at params.height lines whatever was
    // announced.
    const std::uint64_t announced = params.announced_height < 0
                                        ? params.height
                                        : static_cast<std::uint64_t>(params.announced_height);
    r.init = qvjpegenc_init(info, params.width, announced, params.channels, 8, params.sampling,
                            params.quality);
    if (r.init == 1 && params.jfif_dpi) {
        r.init = qvjpegenc_set_jfif_attributes(info, params.jfif_dpi, params.jfif_dpi);
    }
    if (r.init == 1) {
        std::int64_t restart = params.restart;
        r.start = qvjpegenc_start(info, nullptr, params.use_restart ? &restart : nullptr);
    }
    const std::uint64_t line_bytes = std::uint64_t{params.width} * params.channels;
    for (std::uint32_t y = 0; r.start == 1 && r.process == 1 && y < params.height; ++y) {
        r.process = qvjpegenc_process(info, pixels.data() + y * line_bytes, line_bytes);
    }
    r.end = qvjpegenc_end(info);
    qvjpeg_end(nullptr, nullptr);
    // Copied after a failed stage too, so the bytes may be a partial stream.
    r.bytes = h->sink.bytes;
    return r;
}

std::vector<std::uint8_t> photo_like(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t channels, std::uint32_t seed) {
    std::vector<std::uint8_t> px(std::size_t{width} * height * channels);
    // Unsigned wrap-around is relied on here and below; the same seed and size give the same
    // image.
    std::uint32_t s = seed * 2654435761u + 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                s = s * 1664525u + 1013904223u;
                // The top byte modulo 7, less 3, gives whole steps from -3 to 3.
                const double noise = static_cast<double>((s >> 24) % 7) - 3.0;
                // A width of 1 divides by 1, which avoids 0/0 and gives 0.
                const double fx = static_cast<double>(x) / (width > 1 ? width - 1 : 1);
                const double fy = static_cast<double>(y) / (height > 1 ? height - 1 : 1);
                // At the top left, channel 0 starts at 40 and channel 1 at 128 + 50 * sin(1.3),
                // about 176. With noise, channel 0 stays within 17 to 233 and the others within 75
                // to 181, so the clamp below does not alter them.
                const double base =
                    c == 0 ? 40 + 170 * (0.6 * fx + 0.4 * fy) + 20 * std::sin(fx * 9 + fy * 4)
                           : 128 + 50 * std::sin(fx * 3 + c * 1.3) * std::cos(fy * 2.5);
                const double v = std::round(base + noise);
                px[(std::size_t{y} * width + x) * channels + c] =
                    static_cast<std::uint8_t>(v < 0     ? 0
                                              : v > 255 ? 255
                                                        : v);
            }
        }
    }
    return px;
}

}  // namespace qvjpeg_testing
