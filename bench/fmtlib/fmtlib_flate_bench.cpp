// PDF stream compression (10240-byte pieces, each ended on a sync flush, level 9) beside
// zlib's compress2 at level 9 on the same inputs: content-stream text, CMap text, random bytes
// and a JPEG. Ends with a table of speeds, sizes and ratios.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_ratereporter.h"
#include "bench/common/bench_size.h"
#include "bench/common/bench_zlib.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_flate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// With pieces of 10240 bytes a feed is 6.4 pieces, so the calls do not line up with piece
// boundaries.
constexpr std::size_t kFeed = 1 << 16;  // bytes handed to the compressor per call

using bench::small_run;

// The two sizes are filled in by the benchmark rows and read by the closing table; one stays 0
// when its row did not run.
struct Input {
    std::string name;
    Bytes data;
    std::size_t ours = 0, zlib = 0;  // output sizes
};
// The registered benchmarks hold raw pointers to these Inputs, so the list must keep them until
// the runs and the table are done; unique_ptr keeps each at a fixed address while the vector
// grows.
std::vector<std::unique_ptr<Input>> g_inputs;

// Advances the caller's state and drops its low 8 bits, which in a generator modulo a power of two
// repeat soonest (the lowest bit merely alternates). The result has 24 bits.
std::uint32_t lcg(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// Repeats one text-showing line with varying fonts, positions and glyph codes, which gives the
// compressor a fixed frame to match and changing digits to code. A line is at most about 50
// characters, so it fits in the buffer and len is its true length.
Bytes content_stream(std::size_t n) {
    Bytes out;
    std::uint32_t s = 7;
    char line[96];
    while (out.size() < n) {
        const int len =
            std::snprintf(line, sizeof line, "BT /F%u %u Tf %u.%02u %u.%02u Td <%04X%04X> Tj ET\n",
                          lcg(s) % 4, 8 + lcg(s) % 6, lcg(s) % 600, lcg(s) % 100, lcg(s) % 800,
                          lcg(s) % 100, lcg(s) % 0x3000, lcg(s) % 0x3000);
        out.insert(out.end(), line, line + len);
    }
    // The last line is cut wherever n falls, so that all inputs have exactly the same size.
    out.resize(n);
    return out;
}

Bytes cmap_text(std::size_t n) {
    Bytes out;
    unsigned code = 0;
    char line[64];
    while (out.size() < n) {
        // Each line covers 16 codes and its last number moves on by 48: <0000> <000F> 1000, then
        // <0010> <001F> 1048. The masks keep the codes at four hex digits once code passes 0xFFFF.
        const int len = std::snprintf(line, sizeof line, "<%04X> <%04X> %u\n", code & 0xFFFF,
                                      (code + 15) & 0xFFFF, 1000 + code * 3 % 20000);
        out.insert(out.end(), line, line + len);
        code += 16;
        // True after every 2048 codes, that is 128 lines, where one block ends and the next
        // begins.
        if ((code & 0x7FF) == 0) {
            static const char kBlock[] = "endcidrange\n100 begincidrange\n";
            // The - 1 leaves out the literal's terminating null.
            out.insert(out.end(), kBlock, kBlock + sizeof kBlock - 1);
        }
    }
    out.resize(n);
    return out;
}

// The cast keeps bits 8 to 15 of the state, whose sequence repeats only after 65536 bytes. That is
// beyond deflate's 32 KB window, so the repeats cannot be matched and the data stays
// incompressible.
Bytes random_bytes(std::size_t n) {
    Bytes out(n);
    std::uint32_t s = 99;
    for (auto& b : out) b = static_cast<std::uint8_t>(lcg(s));
    return out;
}

// A photo-like colour scan, JPEG-compressed at quality 90, repeated to the size.
Bytes jpeg(std::size_t n, bool small) {
    const int w = small ? 256 : 2480, h = small ? 256 : 1754;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * 3);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::uint32_t s = 5;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * 3; ++x) {
            // x counts samples, not pixels, so x % 3 is the channel and shifts each colour's wave.
            // The value lies between 48 and 208, and the noise of -4 to 4 leaves it well inside a
            // byte.
            const double v = 128 + 80 * std::sin(x / 170.0 + (x % 3)) * std::cos(y / 130.0);
            row[x] =
                static_cast<JSAMPLE>(std::clamp(v + static_cast<int>(lcg(s) % 9) - 4, 0.0, 255.0));
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    // Copied once jpeg_finish_compress has settled buf and size; destroying the compressor does
    // not free buf, so that is done separately.
    Bytes one(buf, buf + size);
    jpeg_destroy_compress(&c);
    std::free(buf);
    Bytes out;
    while (out.size() < n) out.insert(out.end(), one.begin(), one.end());
    // Whole copies of the image were appended until n was reached; the surplus of the last is cut
    // off.
    out.resize(n);
    return out;
}

// Compresses data as one stream and returns its length, or 0 when a call fails. out is kept by the
// caller and only ever grows, so later iterations reuse its memory.
std::size_t compress_ours(const Bytes& data, Bytes& out, FMTLIBPdfFlateHdl* hdl) {
    FmtLibPdfFlateCompStart(0, hdl);
    // Output space offered to each call: 65536 + 3276 + 20480 = 89292 bytes for a full feed,
    // leaving margin for data that grows.
    const std::size_t room = kFeed + kFeed / 20 + 2 * FMTLIB_PDF_FLATE_PIECE;
    std::size_t produced = 0;
    for (std::size_t at = 0; at < data.size(); at += kFeed) {
        const std::size_t n = std::min(kFeed, data.size() - at);
        if (out.size() < produced + room) out.resize(produced + room);
        // Made anew for each call and after the resize, which may have moved out's memory.
        const FMTLIBPdfBuffer area{static_cast<std::uint32_t>(room), out.data() + produced};
        const int r = FmtLibPdfFlateCompProceed(0, hdl, &area, data.data() + at,
                                                static_cast<std::int32_t>(n));
        if (r < 0) return 0;
        produced += static_cast<std::size_t>(r);
    }
    // Ending the stream can still give output, so it gets the same room as a feed.
    if (out.size() < produced + room) out.resize(produced + room);
    const FMTLIBPdfBuffer area{static_cast<std::uint32_t>(room), out.data() + produced};
    const int r = FmtLibPdfFlateCompEnd(0, hdl, &area);
    return r < 0 ? 0 : produced + static_cast<std::size_t>(r);
}

// One handle serves every iteration: creating and destroying it is outside the timed loop, while
// compress_ours starts a new stream on it each time.
void bm_ours(benchmark::State& state, Input* in) {
    FMTLIBPdfAllocator system{};
    FMTLIBPdfFlateHdl* hdl = nullptr;
    FmtLibPdfFlateCreate(0, &hdl, &system);
    FmtLibPdfFlateDiskInit(0, hdl, 0);
    Bytes out(in->data.size() + in->data.size() / 10 + 4 * FMTLIB_PDF_FLATE_PIECE);
    for (auto _ : state) {
        in->ours = compress_ours(in->data, out, hdl);
        benchmark::DoNotOptimize(out.data());
    }
    FmtLibPdfFlateDestroy(0, hdl, &system);
    // A finished stream is never empty, so 0 can stand for failure.
    if (in->ours == 0) state.SkipWithError("compression failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->data.size()));
    state.counters["out_bytes"] = static_cast<double>(in->ours);
}

void bm_compress2(benchmark::State& state, Input* in) {
    in->zlib = bench::zlib_compress2(state, in->data, 9);
}

// Keeps each run's bytes_per_second, which both rows produce through SetBytesProcessed, in MB/s,
// and prints the table once all runs have been reported.
class RatioReporter : public bench::RateReporter {
public:
    RatioReporter() : RateReporter("bytes_per_second", 1e6) {}
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %10s %10s %9s %12s %12s %9s %9s\n", "input", "ours MB/s", "zlib MB/s",
                    "time x", "ours bytes", "zlib bytes", "size +%", "limit +%");
        for (const auto& in : g_inputs) {
            // These names must match the ones main registers; rate looks them up by prefix and
            // gives 0 for a row that did not run.
            const double o = rate("flate/ours/" + in->name),
                         z = rate("flate/compress2/" + in->name);
            const double pieces = std::ceil(static_cast<double>(in->data.size()) /
                                            static_cast<double>(FMTLIB_PDF_FLATE_PIECE));
            // The size allowance in percent over zlib: 0.5 plus five bytes a piece. For 16 MiB
            // there are 1639 pieces, or 8195 bytes; against a zlib output of 4,000,000 bytes that
            // adds 0.205, giving 0.705.
            const double limit = 0.5 + 100.0 * 5 * pieces / static_cast<double>(in->zlib);
            // "time x" is zlib's speed over ours, hence our time over zlib's: 50 MB/s against 100
            // prints 2.000.
            std::printf("%-8s %10.1f %10.1f %9.3f %12zu %12zu %9.3f %9.3f\n", in->name.c_str(), o,
                        z, o > 0 ? z / o : 0.0, in->ours, in->zlib,
                        100.0 * (static_cast<double>(in->ours) / static_cast<double>(in->zlib) - 1),
                        limit);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool small = small_run();
    const std::size_t n = small ? 256u << 10 : 16u << 20;
    g_inputs.push_back(std::make_unique<Input>(Input{"content", content_stream(n)}));
    g_inputs.push_back(std::make_unique<Input>(Input{"cmap", cmap_text(n)}));
    g_inputs.push_back(std::make_unique<Input>(Input{"random", random_bytes(n)}));
    g_inputs.push_back(std::make_unique<Input>(Input{"jpeg", jpeg(n, small)}));
    // Names carry the input's name as their last part, which is how the table finds the two rows
    // of one input.
    for (const auto& in : g_inputs) {
        benchmark::RegisterBenchmark(("flate/ours/" + in->name).c_str(), bm_ours, in.get())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("flate/compress2/" + in->name).c_str(), bm_compress2,
                                     in.get())
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // Passed in explicitly so that its Finalize, and with it the table, runs at the end of the
    // benchmarks.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
