/*
 * Codes and decodes lossless images in memory and converts between 16-bit sample words and the
 * byte lines the codec works on. The encoder runs create, init, lossless setup, start, lines and
 * end, and coding goes on only while the stages before returned 1. Decoding goes through
 * decode_image and widens its pixels.
 */
#include "kel/src/core/qvjpeg/testing/qvjpeg_lossless_helper.h"

#include <cstring>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_memory_sink.h"

namespace qvjpeg_testing {

LosslessResult encode_lossless(const std::vector<std::uint16_t>& samples,
                               const LosslessParams& params) {
    Harness h;
    LosslessResult r;
    const qvjpeg_allocator pair = CountingAllocator::pair();
    const qvjpeg_write_funcs funcs = MemorySink::funcs();
    qvjpeg_init(nullptr, nullptr);
    qvjpeg_info* info = qvjpegenc_create_for_writefuncs(&funcs, &pair, &h, &r.init);
    if (!info) {
        qvjpeg_end(nullptr, nullptr);
        return r;
    }
    r.init = qvjpegenc_init(info, params.width, params.height, params.channels, params.precision,
                            0x111111, 75);
    if (r.init == 1)
        r.lossless = qvjpegenc_set_lossless(info, params.optimize ? 1 : 0, params.predictor,
                                            params.point_transform);
    if (r.lossless == 1) {
        // Every negative value reaches the encoder as -1, and the pointer is passed in that case
        // too.
        std::int64_t restart = params.restart < 0 ? -1 : params.restart;
        r.start = qvjpegenc_start(info, params.positions, &restart);
    }
    const bool wide = params.precision > 8;
    const std::uint64_t row = std::uint64_t{params.width} * params.channels;
    // A count below the height leaves the image unfinished on purpose of the caller. The samples
    // must hold at least lines * width * channels words.
    const std::uint64_t lines =
        params.lines < 0 ? params.height : static_cast<std::uint64_t>(params.lines);
    for (std::uint64_t y = 0; r.start == 1 && r.process == 1 && y < lines; ++y) {
        const std::vector<std::uint16_t> part(samples.begin() + static_cast<long>(y * row),
                                              samples.begin() + static_cast<long>((y + 1) * row));
        const std::vector<std::uint8_t> line = samples_as_bytes(part, wide);
        r.process = qvjpegenc_process(info, line.data(), line.size());
    }
    r.end = qvjpegenc_end(info);
    qvjpeg_end(nullptr, nullptr);
    r.bytes = h.sink.bytes;
    return r;
}

LosslessDecoded decode_lossless(const std::vector<std::uint8_t>& stream) {
    LosslessDecoded d;
    qvjpeg_init(nullptr, nullptr);
    const DecodeResult r = decode_image(stream);
    qvjpeg_end(nullptr, nullptr);
    d.init = r.init;
    d.start = r.start;
    d.process = r.process;
    d.width = r.width;
    d.height = r.height;
    d.channels = r.channels;
    // The dimensions are already copied, so they survive a failed line, while samples stays empty
    // and bits 0.
    if (r.init <= 0 || r.start <= 0 || r.process <= 0) return d;
    const std::uint64_t count = r.width * r.height * r.channels;
    // The sample size is inferred from the buffer: a 16 x 16 image of one channel has 256 samples,
    // so 256 bytes mean 8 bits and 512 bytes mean 16.
    d.bits = r.pixels.size() == count ? 8 : 16;
    d.samples.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        d.samples[i] =
            d.bits == 8 ? r.pixels[i] : reinterpret_cast<const std::uint16_t*>(r.pixels.data())[i];
    }
    return d;
}

std::vector<std::uint8_t> samples_as_bytes(const std::vector<std::uint16_t>& samples, bool wide) {
    std::vector<std::uint8_t> out(samples.size() * (wide ? 2 : 1));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Wide samples keep the host's byte order; narrow ones keep only the low byte, so 0x1FF
        // becomes 0xFF.
        if (wide)
            std::memcpy(&out[2 * i], &samples[i], 2);
        else
            out[i] = static_cast<std::uint8_t>(samples[i]);
    }
    return out;
}

// Expects 1 to 16 bits; 12 gives the mask 0xFFF and values from 0 to 4095. The shift skips the
// generator's lowest bits, which repeat after short periods.
std::vector<std::uint16_t> noise_samples(std::uint64_t count, int bits, std::uint32_t seed) {
    std::vector<std::uint16_t> out(count);
    std::uint32_t s = seed * 2654435761u + 7;
    for (auto& v : out) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<std::uint16_t>((s >> 8) & ((1u << bits) - 1));
    }
    return out;
}

}  // namespace qvjpeg_testing
