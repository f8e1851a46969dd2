// VELL decode (as the scan job runs it: through the wrapper, fed in Read-sized pieces) and
// encode at every effort level, beside JPEG-LS (CharLS) on the same pixels and a memcpy of the
// decoded size. Ends with a table of the speed ratios.
#include <benchmark/benchmark.h>
#include <charls/charls.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FWKCommunication/vell/comKorvalenNdLoomfieldScannerMRVVellWrapper.h"
#include "FWKCommunication/vell/vell.h"
#include "bench/common/bench_ratereporter.h"
#include "bench/common/bench_size.h"

namespace {

constexpr std::size_t kReadPiece = 0x40000;       // the device's Read size
constexpr std::size_t kOutputCapacity = 0xC0064;  // the scan job's row buffer

using bench::small_run;

// One test page with its two encoded forms, built once in main so that the decode benchmarks time
// no encoding. The benchmarks hold plain pointers to it, so g_pages must keep it until they have
// run.
struct Page {
    // Kind, depth and width, such as text/24/2500. It ends the benchmark names and is the key the
    // closing table looks rates up by.
    std::string name;
    // depth is in bits per pixel, 8 or 24. Rows lie in pixels without padding, so 2500 pixels at
    // 24 bits take 7500 bytes.
    std::uint32_t width, height, depth;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> vell;    // level 2, the device's default
    std::vector<std::uint8_t> jpegls;  // lossless
};

// One step of a generator modulo 2^32. The low bits of such a generator repeat after short periods
// (the lowest just alternates), so the shift drops eight of them before callers mask or take
// remainders.
std::uint32_t lcg(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// Scan-like content: text (paper white, dark glyph strokes, a little sensor noise), photo
// (smooth shading with noise), flat paper, and pure noise.
std::vector<std::uint8_t> make_pixels(const std::string& kind, std::uint32_t w, std::uint32_t h,
                                      std::uint32_t ch) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * ch);
    // The fixed seed gives the same pixels on every run, which keeps results comparable.
    std::uint32_t s = 12345;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            for (std::uint32_t c = 0; c < ch; ++c) {
                int v = 0;
                if (kind == "text") {
                    const std::uint32_t line_y = y % 48, glyph_x = x % 23;
                    const bool band = line_y >= 10 && line_y < 38;
                    // Picks the strokes of one 23 by 48 cell. Modulo 8 the factors are 1 and 7, so
                    // the three bits tested below depend on column minus row: column 1 of row 0
                    // gives 1, the left stroke alone, and column 1 of row 1 gives 0, a blank cell.
                    const std::uint32_t g = (x / 23) * 2654435761u + (y / 48) * 40503u;
                    const bool stroke = band && ((glyph_x < 3 && (g & 1)) ||
                                                 (line_y % 14 < 3 && glyph_x < 16 && (g & 2)) ||
                                                 (glyph_x >= 13 && glyph_x < 16 && (g & 4)));
                    v = stroke ? 30 : 245;
                    // About one sample in 32 moves by -2 to 2, drawn per channel, so the channels
                    // of a colour pixel can differ.
                    if ((lcg(s) & 31) == 0) v += static_cast<int>(lcg(s) % 5) - 2;
                } else if (kind == "photo") {
                    const double fx = x / 180.0, fy = y / 140.0;
                    // The waves stay within 28 to 228 and the noise adds at most 3 either way, so
                    // the clamp below never cuts this kind. Adding c shifts the phase from channel
                    // to channel.
                    v = static_cast<int>(128 + 70 * std::sin(fx + c) * std::cos(fy * 0.7) +
                                         30 * std::sin(fx * 3.1 + fy * 2.3)) +
                        static_cast<int>(lcg(s) % 7) - 3;
                } else if (kind == "flat") {
                    v = 240;
                } else {
                    v = static_cast<int>(lcg(s) & 0xFF);
                }
                px[(std::size_t{y} * w + x) * ch + c] =
                    static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
    return px;
}

// Appends encoded bytes to the vector whose address was given to vell_encode_alloc; returning n
// reports the whole piece as taken.
std::uint32_t sink(const std::uint8_t* p, std::uint32_t n, void* user) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(user);
    v->insert(v->end(), p, p + n);
    return n;
}

// Encodes a page row by row, with level and DPCM set before the first line. The result is empty
// when no encoder could be allocated.
std::vector<std::uint8_t> vell_encode(const Page& pg, std::uint32_t level) {
    std::vector<std::uint8_t> out;
    out.reserve(pg.pixels.size() / 2);
    vell_handle* h = vell_encode_alloc({pg.width, pg.height, pg.depth}, sink, &out);
    if (!h) return {};
    vell_encode_set_level(h, level);
    if (pg.depth == 24) vell_encode_set_dpcm(h, {1, {1, 0, 1, 0}});
    const std::size_t line = std::size_t{pg.width} * pg.depth / 8;
    for (std::uint32_t y = 0; y < pg.height; ++y)
        if (vell_encode_line(h, pg.pixels.data() + y * line) != VELL_OK) out.clear();
    // The handle was given the address of out, so it is freed before out is handed back.
    vell_encode_free(h);
    return out;
}

charls::frame_info frame_of(const Page& pg) {
    return {pg.width, pg.height, 8, static_cast<std::int32_t>(pg.depth / 8)};
}

std::vector<std::uint8_t> charls_encode(const Page& pg) {
    charls::jpegls_encoder enc;
    // Colour pixels are stored with their channels side by side, hence sample interleaving; a
    // single component takes none.
    enc.frame_info(frame_of(pg))
        .interleave_mode(pg.depth == 8 ? charls::interleave_mode::none
                                       : charls::interleave_mode::sample);
    // Its own estimate is too small for noise on tiny pages.
    std::vector<std::uint8_t> out(pg.pixels.size() * 2 + 4096);
    enc.destination(out);
    // encode returns the number of bytes written, and the resize cuts the oversized buffer down to
    // it.
    out.resize(enc.encode(pg.pixels));
    return out;
}

std::vector<std::unique_ptr<Page>> g_pages;

void decode_vell(benchmark::State& state, const Page* pg) {
    std::vector<std::uint8_t> out;
    out.reserve(kOutputCapacity);
    std::size_t total = 0;
    for (auto _ : state) {
        // Decoding carries state from piece to piece, so each pass over the page starts with a new
        // wrapper.
        comKorvalenNdLoomfieldScannerMRVVellWrapper w;
        total = 0;
        for (std::size_t off = 0; off < pg->vell.size(); off += kReadPiece) {
            // The last piece may be shorter: 600,000 bytes go in as 262,144, 262,144 and 75,712.
            const std::size_t n = std::min(kReadPiece, pg->vell.size() - off);
            w.appendRawEncodedData({pg->vell.data() + off, n});
            // clear keeps the reserved capacity, so the buffer is not allocated again for every
            // piece.
            out.clear();
            if (!w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, nullptr)) {
                state.SkipWithError("VELL decode failed");
                return;
            }
            total += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Each append is followed by one read, so rows still held back after the last piece would show
    // here as a short total. The check covers the last pass and compares length, not content.
    if (total != pg->pixels.size()) state.SkipWithError("VELL decode incomplete");
    // Counts decoded bytes, not encoded ones, so that the VELL, CharLS and memcpy rates can be
    // compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pg->pixels.size()));
}

void decode_charls(benchmark::State& state, const Page* pg) {
    std::vector<std::uint8_t> out(pg->pixels.size());
    for (auto _ : state) {
        charls::jpegls_decoder dec(pg->jpegls, true);
        dec.decode(out);
        benchmark::DoNotOptimize(out.data());
    }
    // The coding is lossless, so the output must equal the pixels byte for byte. Comparing after
    // the loop keeps it out of the timing.
    if (out != pg->pixels) state.SkipWithError("CharLS decode mismatch");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pg->pixels.size()));
}

void copy_rows(benchmark::State& state, const Page* pg) {
    std::vector<std::uint8_t> out(pg->pixels.size());
    for (auto _ : state) {
        std::memcpy(out.data(), pg->pixels.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler assume the copy is read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pg->pixels.size()));
}

void encode_vell(benchmark::State& state, const Page* pg, std::uint32_t level) {
    std::size_t size = 0;
    for (auto _ : state) {
        const auto out = vell_encode(*pg, level);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pg->pixels.size()));
    // Raw size over encoded size: 6,000,000 bytes coded in 1,500,000 give 4. An empty result gives
    // 0 instead of a division by zero.
    state.counters["ratio"] = size ? static_cast<double>(pg->pixels.size()) / size : 0;
}

void encode_charls(benchmark::State& state, const Page* pg) {
    std::size_t size = 0;
    for (auto _ : state) {
        const auto out = charls_encode(*pg);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pg->pixels.size()));
    state.counters["ratio"] = size ? static_cast<double>(pg->pixels.size()) / size : 0;
}

// Console output plus a closing table: VELL speed over CharLS speed per page.
class RatioReporter : public bench::RateReporter {
public:
    RatioReporter() : RateReporter("bytes_per_second", 1e6) {}
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %12s %12s %8s %12s\n", "page", "vell MB/s", "charls MB/s", "ratio",
                    "memcpy MB/s");
        for (const auto& pg : g_pages) {
            // These names must match the ones main registers, or the lookup finds no rate for the
            // page.
            const double v = rate("decode/vell/" + pg->name);
            const double c = rate("decode/charls/" + pg->name);
            std::printf("decode %-15s %12.1f %12.1f %8.2f %12.1f\n", pg->name.c_str(), v, c,
                        c > 0 ? v / c : 0.0, rate("decode/memcpy/" + pg->name));
        }
        for (const auto& pg : g_pages) {
            const double c = rate("encode/charls/" + pg->name);
            for (int level = 0; level <= 3; ++level) {
                const double v = rate("encode/vell_l" + std::to_string(level) + "/" + pg->name);
                std::printf("encode L%d %-12s %12.1f %12.1f %8.2f\n", level, pg->name.c_str(), v, c,
                            c > 0 ? v / c : 0.0);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool small = small_run();
    for (const char* kind : {"text", "photo", "flat", "noise"}) {
        for (std::uint32_t depth : {8u, 24u}) {
            for (std::uint32_t width : {2500u, 10200u}) {
                auto pg = std::make_unique<Page>();
                // A small run shrinks the widths to 62 and 255. Otherwise the heights give both
                // widths about two million pixels, so their times are comparable.
                pg->width = small ? width / 40 : width;
                pg->height = small ? 16 : (width == 2500 ? 800 : 200);
                pg->depth = depth;
                pg->name = std::string(kind) + "/" + std::to_string(depth) + "/" +
                           std::to_string(pg->width);
                pg->pixels = make_pixels(kind, pg->width, pg->height, depth / 8);
                pg->vell = vell_encode(*pg, VELL_LEVEL_SOSO);
                pg->jpegls = charls_encode(*pg);
                g_pages.push_back(std::move(pg));
            }
        }
    }
    for (const auto& p : g_pages) {
        // The pointer stays valid because g_pages owns the page through a unique_ptr and is not
        // changed after this point.
        const Page* pg = p.get();
        benchmark::RegisterBenchmark(("decode/vell/" + pg->name).c_str(), decode_vell, pg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/charls/" + pg->name).c_str(), decode_charls, pg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/memcpy/" + pg->name).c_str(), copy_rows, pg)
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& p : g_pages) {
        const Page* pg = p.get();
        for (std::uint32_t level = 0; level <= 3; ++level)
            benchmark::RegisterBenchmark(
                ("encode/vell_l" + std::to_string(level) + "/" + pg->name).c_str(), encode_vell, pg,
                level)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode/charls/" + pg->name).c_str(), encode_charls, pg)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
