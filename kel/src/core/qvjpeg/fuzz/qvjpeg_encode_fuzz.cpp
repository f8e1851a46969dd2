// Fuzz target of the encoder: the frame header a caller declares (size, channels, bits,
// sampling, quality), the option calls in any combination (colour difference, lossless with
// its predictor and point transform, optimised tables, JFIF and G3 fax attributes, an
// application marker, a restart interval) and the lines that follow, any of them short.
// Input: 12 setup bytes, the marker body, then the samples, repeated to fill the lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"

namespace {

// Small frames keep every input quick; the header fields still reach their limits.
constexpr std::uint64_t kMaxWidth = 96;
constexpr std::uint64_t kMaxHeight = 24;
constexpr std::uint64_t kMemoryBudget = 4u << 20;

void* limited_alloc(void*, std::uint64_t size) {
    return size <= kMemoryBudget ? std::malloc(size) : nullptr;
}

void limited_free(void*, void* p) { std::free(p); }

const qvjpeg_allocator kAllocator{limited_alloc, limited_free};

// A seekable in-memory file, handed to the callbacks as the context's user pointer: the
// writer patches earlier bytes through seek.
struct Sink {
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;

    std::int64_t write(const void* data, std::uint64_t n) {
        if (n == 0) return 0;
        if (position + n > bytes.size()) bytes.resize(position + n);
        std::memcpy(bytes.data() + position, data, n);
        position += n;
        return static_cast<std::int64_t>(n);
    }
    static Sink& of(void* handle) { return *static_cast<Sink*>(handle); }
    static int put(void* handle, int byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        return of(handle).write(&b, 1) == 1 ? byte : -1;
    }
    static std::int64_t write(void* handle, const void* data, std::uint64_t n) {
        return of(handle).write(data, n);
    }
    static std::int64_t tell(void* handle) {
        return static_cast<std::int64_t>(of(handle).position);
    }
    static std::int64_t seek(void* handle, std::int64_t to) {
        if (to < 0 || static_cast<std::uint64_t>(to) > of(handle).bytes.size()) return -1;
        of(handle).position = static_cast<std::uint64_t>(to);
        return to;
    }
};

struct Setup {
    std::uint64_t width, height, channels, bits, quality;
    std::uint32_t sampling;
    std::uint8_t options, predictor, point_transform, density, restart, marker_length;
};

Setup read_setup(const std::uint8_t* d) {
    // The four the encoder knows and one it does not.
    static constexpr std::uint32_t kSamplings[] = {0x111111, 0x211111, 0x221111, 0x411111,
                                                   0x121111};
    Setup s{};
    s.width = d[0] % kMaxWidth + 1;
    s.height = d[1] % (kMaxHeight + 1);  // 0: height left open
    s.channels = (d[2] & 1) ? 3 : 1;
    s.bits = (d[2] >> 1) % 17;  // out-of-range values included
    s.sampling = kSamplings[d[3] % 5];
    s.quality = d[4] % 104;
    s.options = d[5];
    s.predictor = d[6];
    s.point_transform = d[7];
    s.density = d[8];
    s.restart = d[9];
    s.marker_length = d[10];
    return s;
}

// Every option the setup byte names; the first refusal ends the frame.
bool apply_options(qvjpeg_info* info, const Setup& s, const std::uint8_t* marker_body) {
    int r = 1;
    if (s.options & 1) r = qvjpegenc_set_color_difference(info, (s.options >> 1) & 1);
    if (r == 1 && (s.options & 4))
        r = qvjpegenc_set_lossless(info, (s.options >> 3) & 1, s.predictor % 9,
                                   s.point_transform % 17);
    if (r == 1 && (s.options & 16)) r = qvjpegenc_set_optimize_ht(info, 1);
    if (r == 1 && (s.options & 32))
        r = qvjpegenc_set_jfif_attributes(info, s.density, s.density * 3u);
    if (r == 1 && (s.options & 64)) r = qvjpegenc_set_g3fax_attributes(info, s.density);
    if (r == 1 && (s.options & 128)) {
        // Without a body in the input the declared length comes with no data.
        qvjpeg_app_marker marker{0xE0u + (s.predictor & 15u), s.marker_length,
                                 const_cast<std::uint8_t*>(marker_body)};
        r = qvjpegenc_set_app_marker(info, &marker);
    }
    return r == 1;
}

void encode_lines(qvjpeg_info* info, const Setup& s, const std::uint8_t* samples,
                  std::size_t count) {
    const std::uint64_t line_bytes = s.width * s.channels * (s.bits > 8 ? 2 : 1);
    std::vector<std::uint8_t> line(line_bytes);
    const std::uint64_t lines = s.height == 0 ? 3 : s.height;
    for (std::uint64_t y = 0, at = 0; y < lines; ++y) {
        for (std::uint8_t& b : line) {
            b = count == 0 ? static_cast<std::uint8_t>(y) : samples[at++ % count];
        }
        // The restart byte's top bit hands one line short by a byte.
        const std::uint64_t given = (s.restart & 0x80) && y == 1 ? line_bytes - 1 : line_bytes;
        if (qvjpegenc_process(info, line.data(), given) < 1) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSetupBytes = 12;
    if (size < kSetupBytes) return 0;
    const Setup s = read_setup(data);
    const std::size_t body = s.marker_length < size - kSetupBytes ? s.marker_length : 0;
    const std::uint8_t* marker_body = data + kSetupBytes;
    const std::uint8_t* samples = marker_body + body;
    const std::size_t sample_count = size - kSetupBytes - body;

    Sink sink;
    const qvjpeg_write_funcs funcs{Sink::put, Sink::write, Sink::tell, Sink::seek, &sink};
    qvjpeg_init(nullptr, nullptr);
    qvjpeg_info* info = qvjpegenc_create_for_writefuncs(&funcs, &kAllocator, &sink, nullptr);
    if (info &&
        qvjpegenc_init(info, s.width, s.height, s.channels, s.bits, s.sampling, s.quality) == 1 &&
        apply_options(info, s, body != 0 ? marker_body : nullptr)) {
        std::int64_t restart = s.restart & 0x3F;
        if (qvjpegenc_start(info, nullptr, (data[11] & 1) ? &restart : nullptr) == 1)
            encode_lines(info, s, samples, sample_count);
    }
    qvjpegenc_end(info);
    qvjpeg_end(nullptr, nullptr);
    return 0;
}
