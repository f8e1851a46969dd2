// Lossless pages memory to memory: our codec (predictors 1 and 7, default and optimised
// tables, decoded and encoded), dcmtk's lossless IJG codec on the same pixels and on our
// streams, and CharLS on the same pixels. Decoding keeps one line: its memory does not grow
// with the page height.
#include "bench/qvjpeg/qvjpeg_lossless_bench.h"

#include <benchmark/benchmark.h>
#include <charls/charls.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdijg16.h>
#include <dcmtk/dcmjpeg/djdijg8.h>
#include <dcmtk/dcmjpeg/djeijg16.h>
#include <dcmtk/dcmjpeg/djeijg8.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"

namespace qvjpeg_lossless_bench {
namespace {

// Times lossless coding of synthetic pages held in memory and prints a table that compares the
// codecs. Registration builds the pages, codes each one once to give the decoders their input, and
// hands the benchmarks raw pointers into file-level containers that must outlive the run. Each
// benchmark loops over one codec call and ends in a shared step that files rate and stream size
// under the benchmark's name. The table step rebuilds the same names to look the figures up, so
// the order is register, run, print.
struct Page {
    std::string name;
    std::uint32_t width, height, channels, bits;
    std::vector<std::uint8_t> pixels;  // bytes, or host-order words for 16 bits
    double megapixels() const { return static_cast<double>(width) * height / 1e6; }
    // Rows are packed without padding and channels are interleaved. The 64-bit start keeps the
    // product, and the row offsets derived from it, out of 32-bit arithmetic. A 16-bit grey row of
    // 4960 pixels gives 4960 * 1 * 2 = 9920 bytes.
    std::uint64_t row_bytes() const { return std::uint64_t{width} * channels * (bits / 8); }
};

struct Variant {
    int predictor;
    bool optimize;
    // Gives "p1", "p1_opt", "p7" or "p7_opt". The text is part of the keys of g_streams, g_rates
    // and g_sizes, and registration and print_table both build it here, so the two stay in step.
    std::string name() const { return "p" + std::to_string(predictor) + (optimize ? "_opt" : ""); }
};

constexpr Variant kVariants[] = {{1, false}, {1, true}, {7, false}, {7, true}};

// Benchmarks keep plain Page pointers. The unique_ptr holds each page at one address while the
// vector grows.
std::vector<std::unique_ptr<Page>> g_pages;
// Decode benchmarks hold pointers to the mapped vectors; a std::map leaves its elements in place
// when later ones are inserted.
std::map<std::string, std::vector<std::uint8_t>> g_streams;  // our streams by page/variant
// A benchmark function may be called several times with different iteration counts. Each completed
// call overwrites its entry, so the last one is what the table shows.
std::map<std::string, double> g_rates;                       // Mpixel/s by benchmark name
std::map<std::string, std::uint64_t> g_sizes;

Page make_page(const char* name, std::uint32_t w, std::uint32_t h, std::uint32_t channels,
               std::uint32_t bits) {
    Page p{name, w, h, channels, bits, {}};
    const std::vector<std::uint8_t> photo = qvjpeg_testing::photo_like(w, h, channels, 5);
    if (bits == 8) {
        p.pixels = photo;
        return p;
    }
    // A 16-bit scan: the photo's levels widened with low-order noise.
    p.pixels.resize(photo.size() * 2);
    // The fixed seed makes the noise the same on every run, so stream sizes can be compared
    // between runs.
    std::uint32_t s = 17;
    for (std::size_t i = 0; i < photo.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        // The shift keeps the top 6 bits, a noise of 0 to 63. The largest value is 255 * 256 + 63
        // = 65343, which still fits 16 bits. The first step from seed 17 gives s = 1042201148 and
        // noise 15, so a photo level of 100 becomes 25615.
        const std::uint16_t v = static_cast<std::uint16_t>(photo[i] * 256 + (s >> 26));
        std::memcpy(&p.pixels[2 * i], &v, 2);
    }
    return p;
}

struct Sink {
    std::vector<std::uint8_t> bytes;
};

int sink_put(void* handle, int byte) {
    static_cast<Sink*>(handle)->bytes.push_back(static_cast<std::uint8_t>(byte));
    return 1;
}

std::int64_t sink_write(void* handle, const void* data, std::uint64_t n) {
    auto* s = static_cast<Sink*>(handle);
    const auto* p = static_cast<const std::uint8_t*>(data);
    s->bytes.insert(s->bytes.end(), p, p + n);
    return static_cast<std::int64_t>(n);
}

// The sink is only ever appended to, so its size is also the current write position.
std::int64_t sink_tell(void* handle) {
    return static_cast<std::int64_t>(static_cast<Sink*>(handle)->bytes.size());
}

bool qvjpeg_encode(const Page& pg, const Variant& v, Sink& sink) {
    // clear() keeps the capacity, so the space reserved in encode_ours serves every iteration.
    sink.bytes.clear();
    const qvjpeg_write_funcs funcs{sink_put, sink_write, sink_tell, nullptr, nullptr};
    qvjpeg_info* info = qvjpegenc_create_for_writefuncs(&funcs, nullptr, &sink, nullptr);
    // Each step runs only if the one before it succeeded: create, init, choose lossless mode,
    // start, then the rows.
    bool ok = info &&
              qvjpegenc_init(info, pg.width, pg.height, pg.channels, pg.bits, 0x111111, 75) == 1 &&
              qvjpegenc_set_lossless(info, v.optimize ? 1 : 0, v.predictor, 0) == 1;
    std::int64_t no_restart = -1;
    ok = ok && qvjpegenc_start(info, nullptr, &no_restart) == 1;
    const std::uint64_t row = pg.row_bytes();
    for (std::uint32_t y = 0; ok && y < pg.height; ++y)
        ok = qvjpegenc_process(info, pg.pixels.data() + y * row, row) == 1;
    // The end call stands first in the expression so that it runs even after a failed step. Its
    // own result counts too: a stream that was not finished properly is a failure.
    return qvjpegenc_end(info) == 1 && ok;
}

// Every row is decoded into the same buffer, which must hold at least one row; afterwards it
// contains the last one. The row count comes from the caller. Success means that each call
// reported success, as no pixels are compared here.
bool qvjpeg_decode(const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>& line,
                   std::uint32_t height) {
    // The decoder's end releases the record; the stream itself is not copied.
    auto* record =
        static_cast<qvjpeg_mem_stream*>(qvjpeg_malloc_internal(nullptr, sizeof(qvjpeg_mem_stream)));
    if (!record) return false;
    *record = {stream.data(), stream.data(), stream.size(), nullptr};
    const qvjpeg_read_funcs funcs{my_mem_get,  my_mem_read, my_mem_tell,
                                  my_mem_seek, my_mem_size, record};
    qvjpeg_info* info = qvjpegdec_create_for_readfuncs(&funcs, nullptr, nullptr, nullptr);
    bool ok = info && qvjpegdec_init(info, 99999, stream.size(), nullptr) > 0 &&
              qvjpegdec_start(info) > 0;
    for (std::uint32_t y = 0; ok && y < height; ++y) ok = qvjpegdec_process(info, line.data()) == 1;
    qvjpegdec_end(info);
    return ok;
}

// EDC_never stops the decoder from converting colours, so that an RGB page comes back in the
// values it was coded from. The comparison in decode_dcmtk relies on that.
DJCodecParameter dcmtk_parameters() {
    return DJCodecParameter(ECC_lossyRGB, EDC_never, EUC_never, EPC_colorByPixel);
}

bool dcmtk_encode(const Page& pg, int predictor, std::vector<std::uint8_t>& out) {
    const DJCodecParameter cp = dcmtk_parameters();
    Uint8* to = nullptr;
    Uint32 length = 0;
    const EP_Interpretation interpretation = pg.channels == 3 ? EPI_RGB : EPI_Monochrome2;
    OFCondition c;
    auto* pixels = const_cast<std::uint8_t*>(pg.pixels.data());
    if (pg.bits == 8) {
        // The last argument is the point transform. It has to be 0, since any other value drops
        // low-order bits and the coding would no longer be lossless.
        DJCompressIJG8Bit enc(cp, EJM_lossless, predictor, 0);
        c = enc.encode(static_cast<Uint16>(pg.width), static_cast<Uint16>(pg.height),
                       interpretation, static_cast<Uint16>(pg.channels), pixels, to, length);
    } else {
        DJCompressIJG16Bit enc(cp, EJM_lossless, predictor, 0);
        c = enc.encode(static_cast<Uint16>(pg.width), static_cast<Uint16>(pg.height),
                       interpretation, static_cast<Uint16>(pg.channels),
                       reinterpret_cast<Uint16*>(pixels), to, length);
    }
    // The encoder allocates the buffer and the caller must free it with delete[]. If none was
    // produced, out keeps its former contents, so only the returned status tells whether out is
    // new.
    if (to) out.assign(to, to + length);
    delete[] to;
    return c.good();
}

bool dcmtk_decode(const Page& pg, std::vector<std::uint8_t>& stream,
                  std::vector<std::uint8_t>& out) {
    const DJCodecParameter cp = dcmtk_parameters();
    std::unique_ptr<DJDecoder> dec;
    // IJG sample size is fixed per codec class, so the decoder must match the page's depth.
    if (pg.bits == 8)
        dec = std::make_unique<DJDecompressIJG8Bit>(cp, OFFalse);
    else
        dec = std::make_unique<DJDecompressIJG16Bit>(cp, OFFalse);
    return dec->init().good() && dec->decode(stream.data(), static_cast<Uint32>(stream.size()),
                                             out.data(), static_cast<Uint32>(out.size()), OFFalse)
                                     .good();
}

charls::frame_info charls_frame(const Page& pg) {
    return {pg.width, pg.height, static_cast<std::int32_t>(pg.bits),
            static_cast<std::int32_t>(pg.channels)};
}

std::vector<std::uint8_t> charls_encode(const Page& pg) {
    charls::jpegls_encoder enc;
    // Sample interleaving matches the pixel-by-pixel RGB layout of Page; a single component has
    // nothing to interleave and takes mode none.
    enc.frame_info(charls_frame(pg))
        .interleave_mode(pg.channels == 1 ? charls::interleave_mode::none
                                          : charls::interleave_mode::sample);
    // CharLS writes into a buffer of fixed size, so room is set aside for twice the raw pixels
    // plus 4096 bytes. A small 124 x 16 grey page of 1984 bytes gets 8064. The resize afterwards
    // cuts it to the length that encode returned. CharLS reports errors by throwing, hence no
    // status.
    std::vector<std::uint8_t> out(pg.pixels.size() * 2 + 4096);
    enc.destination(out);
    out.resize(enc.encode(pg.pixels));
    return out;
}

using Clock = std::chrono::steady_clock;

// Call this once the timing loop has ended, with a start taken just before it. The rate is pixels
// times iterations over elapsed time: a 4960 x 7016 page is about 34.8 Mpixel, so 10 iterations in
// 2 s give about 174 Mpixel/s. It is worked out here because print_table needs the number itself,
// while the library turns its rate counter into a figure only when reporting.
void record(benchmark::State& state, const Page& pg, const std::string& name, std::uint64_t size,
            Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    g_rates[name] = pg.megapixels() * static_cast<double>(state.iterations()) / seconds;
    state.counters["Mpix/s"] = benchmark::Counter(
        pg.megapixels() * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(size);
    g_sizes[name] = size;
}

void encode_ours(benchmark::State& state, const Page* pg, Variant v, std::string name) {
    Sink sink;
    // Reserving before the clock starts keeps buffer growth out of the timing as long as the
    // stream stays within twice the raw size.
    sink.bytes.reserve(pg->pixels.size() * 2);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // Returning here skips record(), so a failed run files no figures.
        if (!qvjpeg_encode(*pg, v, sink)) return state.SkipWithError("encode failed");
    }
    record(state, *pg, name, sink.bytes.size(), start);
}

void decode_ours(benchmark::State& state, const Page* pg, const std::vector<std::uint8_t>* stream,
                 std::string name) {
    std::vector<std::uint8_t> line(pg->row_bytes());
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!qvjpeg_decode(*stream, line, pg->height)) return state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(line.data());
    }
    record(state, *pg, name, stream->size(), start);
}

void encode_dcmtk(benchmark::State& state, const Page* pg, int predictor, std::string name) {
    std::vector<std::uint8_t> out;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!dcmtk_encode(*pg, predictor, out)) return state.SkipWithError("dcmtk encode failed");
    }
    record(state, *pg, name, out.size(), start);
}

void decode_dcmtk(benchmark::State& state, const Page* pg, std::vector<std::uint8_t>* stream,
                  std::string name) {
    std::vector<std::uint8_t> out(pg->pixels.size());
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!dcmtk_decode(*pg, *stream, out)) return state.SkipWithError("dcmtk decode failed");
    }
    // Checks the last iteration's output against the source page. As the streams come from our
    // encoder, this also shows that another decoder reads them back exactly.
    if (out != pg->pixels) return state.SkipWithError("dcmtk decoded other pixels");
    record(state, *pg, name, stream->size(), start);
}

void encode_charls(benchmark::State& state, const Page* pg, std::string name) {
    std::vector<std::uint8_t> out;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) out = charls_encode(*pg);
    record(state, *pg, name, out.size(), start);
}

void decode_charls(benchmark::State& state, const Page* pg, const std::vector<std::uint8_t>* stream,
                   std::string name) {
    std::vector<std::uint8_t> out(pg->pixels.size());
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // Passing true makes the constructor read the header, which has to happen before decode.
        charls::jpegls_decoder dec(*stream, true);
        dec.decode(out);
        benchmark::DoNotOptimize(out.data());
    }
    record(state, *pg, name, stream->size(), start);
}

// The name is appended as the last argument, so every benchmark function must take it last. The
// arguments are copied into the registration, but what their pointers refer to must live until the
// run.
template <class F, class... A>
void add(const std::string& name, F f, A... args) {
    benchmark::RegisterBenchmark(name.c_str(), f, args..., name)->Unit(benchmark::kMillisecond);
}

}  // namespace

void register_benchmarks(bool small) {
    // Held until the table is printed: every benchmark codes between the two.
    qvjpeg_init(nullptr, nullptr);
    struct Shape {
        const char* name;
        std::uint32_t width, height, channels, bits;
    } const shapes[] = {{"gray8_a4_600dpi", 4960, 7016, 1, 8},
                        {"gray16_a4_600dpi", 4960, 7016, 1, 16},
                        {"rgb8_a4_300dpi", 2480, 3508, 3, 8}};
    // Static, because the decode benchmarks run after this function has returned and still point
    // here. There is one slot per shape, so a new shape needs a larger array.
    static std::vector<std::uint8_t> charls_streams[3];
    int k = 0;
    for (const Shape& s : shapes) {
        // A small run cuts the width to a fortieth and the height to 16 rows, e.g. 4960 x 7016
        // becomes 124 x 16.
        g_pages.push_back(std::make_unique<Page>(make_page(
            s.name, small ? s.width / 40 : s.width, small ? 16 : s.height, s.channels, s.bits)));
        const Page* pg = g_pages.back().get();
        for (const Variant& v : kVariants) {
            const std::string id = pg->name + "/" + v.name();
            Sink sink;
            if (!qvjpeg_encode(*pg, v, sink)) std::fprintf(stderr, "cannot code %s\n", id.c_str());
            g_streams[id] = sink.bytes;
            add("lossless_encode/qvjpeg/" + id, encode_ours, pg, v);
            add("lossless_decode/qvjpeg/" + id, decode_ours, pg, &g_streams[id]);
            // dcmtk is measured once per predictor, under the name of the default-table variant.
            // The "_opt" rows therefore show 0 for it.
            if (v.optimize) continue;
            add("lossless_encode/dcmtk/" + id, encode_dcmtk, pg, v.predictor);
            add("lossless_decode/dcmtk/" + id, decode_dcmtk, pg, &g_streams[id]);
        }
        charls_streams[k] = charls_encode(*pg);
        add("lossless_encode/charls/" + pg->name, encode_charls, pg);
        add("lossless_decode/charls/" + pg->name, decode_charls, pg, &charls_streams[k]);
        ++k;
    }
}

void print_table() {
    qvjpeg_end(nullptr, nullptr);
    std::printf("\n%-34s %10s %10s %10s %12s %9s %9s\n", "lossless page/variant", "ours Mpx/s",
                "dcmtk", "charls", "ours bytes", "x dcmtk", "x charls");
    for (const auto& pg : g_pages) {
        for (const char* way : {"encode", "decode"}) {
            // CharLS has no variants, so this one figure is repeated in all of the page's rows for
            // this direction. A missing entry reads as 0.
            const double charls = g_rates["lossless_" + std::string(way) + "/charls/" + pg->name];
            for (const Variant& v : kVariants) {
                const std::string id = pg->name + "/" + v.name();
                const std::string ours = "lossless_" + std::string(way) + "/qvjpeg/" + id;
                const std::string theirs = "lossless_" + std::string(way) + "/dcmtk/" + id;
                // Ratios above 1 mean ours is faster: 120 against 40 Mpixel/s prints 3.00. A
                // missing rival rate is 0, and the ratio then prints as 0.00 instead of dividing
                // by zero.
                const double r = g_rates[ours], d = g_rates.count(theirs) ? g_rates[theirs] : 0;
                std::printf("%-34s %10.1f %10.1f %10.1f %12llu %9.2f %9.2f\n",
                            (std::string(way) + " " + id).c_str(), r, d, charls,
                            static_cast<unsigned long long>(g_sizes[ours]), d > 0 ? r / d : 0.0,
                            charls > 0 ? r / charls : 0.0);
            }
        }
        std::printf("%-34s %10s %10s %10s %12llu (charls bytes)\n", pg->name.c_str(), "", "", "",
                    static_cast<unsigned long long>(g_sizes["lossless_encode/charls/" + pg->name]));
    }
}

}  // namespace qvjpeg_lossless_bench
