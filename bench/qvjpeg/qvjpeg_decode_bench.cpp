// JPEG decoding from memory, one thread: the codec beside libjpeg-turbo (fast integer inverse
// DCT, chroma by replication, YCbCr out, same scale) on the same streams, with libjpeg-turbo's
// SIMD code and without it in a child process; scaled decodes also beside a full-size
// libjpeg-turbo decode followed by OpenCV's area resize. Mpixel/s of the stream.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/common/bench_nosimd.h"
#include "bench/common/bench_ratereporter.h"
#include "bench/common/bench_size.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"

namespace {

constexpr const char* kChildFlag = "--libjpeg-child";
// Denominators of the output scale: 8 means an eighth of the width and of the height.
constexpr unsigned kScales[] = {1, 2, 4, 8};

using bench::small_run;

// The coding variant of a stream. kRestart is baseline coding with restart markers.
enum class Kind { kBaseline, kRestart, kProgressive };

struct Stream {
    std::string name;
    std::uint32_t width, height, channels;
    Kind kind;
    std::vector<std::uint8_t> bytes;
    // Based on the size of the stream and not of the scaled output, so the rates at 1:1 and 1:8
    // refer to the same input.
    double megapixels() const { return static_cast<double>(width) * height / 1e6; }
};

std::vector<std::uint8_t> libjpeg_stream(const std::vector<std::uint8_t>& pixels,
                                         std::uint32_t width, std::uint32_t height,
                                         std::uint32_t channels, int h, int v, Kind kind) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // A null buffer of size 0 makes libjpeg allocate the output itself and enlarge it as needed;
    // it has to be freed by this function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = static_cast<int>(channels);
    c.in_color_space = channels == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
    // Sets the defaults for the input colour space chosen above, so quality, sampling and scan
    // settings must come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = v;
    // A restart marker after every row of MCUs; libjpeg works out the interval in MCUs from the
    // image width when compression starts.
    if (kind == Kind::kRestart) c.restart_in_rows = 1;
    if (kind == Kind::kProgressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    const std::size_t row = std::size_t{width} * channels;
    while (c.next_scanline < height) {
        JSAMPROW p = const_cast<JSAMPROW>(pixels.data() + row * c.next_scanline);
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    // Copied only after jpeg_finish_compress, which sets the final buffer and size.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

std::vector<Stream> make_streams(bool small) {
    // h and v are the luma sampling factors; chroma stays at 1 x 1, so 2 and 2 give 4:2:0.
    struct Page {
        const char* name;
        std::uint32_t width, height, channels;
        int h, v;
    } const pages[] = {{"ycc444_a4_300dpi", 2480, 3508, 3, 1, 1},
                       {"ycc422_a4_300dpi", 2480, 3508, 3, 2, 1},
                       {"ycc420_a4_300dpi", 2480, 3508, 3, 2, 2},
                       {"gray_a4_600dpi", 4960, 7016, 1, 1, 1}};
    const std::pair<Kind, const char*> kinds[] = {{Kind::kBaseline, "baseline"},
                                                  {Kind::kRestart, "restart"},
                                                  {Kind::kProgressive, "progressive"}};
    std::vector<Stream> streams;
    for (const Page& p : pages) {
        // A small run uses 64 lines and a fortieth of the width, 62 or 124 pixels.
        const std::uint32_t w = small ? p.width / 40 : p.width, h = small ? 64 : p.height;
        // The same pixels are coded in all three kinds, so differences between those rows come
        // from the coding and not from the picture.
        const auto pixels = qvjpeg_testing::photo_like(w, h, p.channels, 3);
        for (const auto& [kind, kind_name] : kinds) {
            streams.push_back({std::string(p.name) + "/" + kind_name, w, h, p.channels, kind,
                               libjpeg_stream(pixels, w, h, p.channels, p.h, p.v, kind)});
        }
    }
    return streams;
}

// A memory stream record the decoder owns and releases (built-in allocator).
qvjpeg_info* memory_decoder(const Stream& s) {
    // Allocated anew for each decode, since the decoder releases it at the end. The pixels' coded
    // bytes are only pointed to, so the Stream must outlive the decoder.
    auto* record =
        static_cast<qvjpeg_mem_stream*>(qvjpeg_malloc_internal(nullptr, sizeof(qvjpeg_mem_stream)));
    *record = {s.bytes.data(), s.bytes.data(), s.bytes.size(), nullptr};
    const qvjpeg_read_funcs funcs{my_mem_get,  my_mem_read, my_mem_tell,
                                  my_mem_seek, my_mem_size, record};
    return qvjpegdec_create_for_readfuncs(&funcs, nullptr, nullptr, nullptr);
}

bool decode_qvjpeg(const Stream& s, unsigned scale, std::vector<std::uint8_t>* line) {
    qvjpeg_info* info = memory_decoder(s);
    int r = qvjpegdec_init(info, 99999, s.bytes.size(), nullptr);
    // The scale goes between init and start; height and line size are asked for only after the
    // start.
    if (r > 0) r = qvjpegdec_set_scale_denom(info, scale);
    if (r > 0) r = qvjpegdec_start(info);
    const std::uint64_t height = r > 0 ? qvjpegdec_get_height(info) : 0;
    // One line is enough, because each row overwrites the last one. Reusing the vector means that
    // later iterations do not allocate.
    if (r > 0) line->resize(qvjpegdec_get_line_bytes(info));
    for (std::uint64_t y = 0; r > 0 && y < height; ++y) r = qvjpegdec_process(info, line->data());
    // Runs after a failure as well, so that the decoder and its stream record are released.
    qvjpegdec_end(info);
    // The steps above go on with any positive result, but the decode counts as good only if the
    // last one returned exactly 1.
    return r == 1;
}

// libjpeg-turbo's decode; with `keep` the whole image for a later resize.
bool decode_libjpeg(const Stream& s, unsigned scale, std::vector<std::uint8_t>* out, bool keep) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, s.bytes.data(), static_cast<unsigned long>(s.bytes.size()));
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header fills in defaults, so these settings have to follow it and come before
    // jpeg_start_decompress, which fixes the output size.
    d.dct_method = JDCT_IFAST;
    d.do_fancy_upsampling = FALSE;
    // Output in the stream's own colour space, so no conversion to RGB is timed.
    d.out_color_space = d.jpeg_color_space;
    d.scale_num = 1;
    d.scale_denom = scale;
    jpeg_start_decompress(&d);
    // The output size is known only after the start: at 1:8 a 2480 pixel wide colour page has 310
    // pixels, or 930 bytes, per row.
    const std::size_t row = std::size_t{d.output_width} * d.output_components;
    out->resize(keep ? row * d.output_height : row);
    while (d.output_scanline < d.output_height) {
        // With keep, each row gets its own place in the image; without it, all rows go into the
        // same line.
        JSAMPROW p = out->data() + (keep ? row * d.output_scanline : 0);
        jpeg_read_scanlines(&d, &p, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

bool decode_and_resize(const Stream& s, unsigned scale, std::vector<std::uint8_t>* image,
                       cv::Mat* resized) {
    decode_libjpeg(s, 1, image, true);
    // Wraps the decoded bytes without copying them, so image must not be resized or freed while
    // full is in use. The rows are packed without padding, as decode_libjpeg stores them.
    const cv::Mat full(static_cast<int>(s.height), static_cast<int>(s.width),
                       s.channels == 3 ? CV_8UC3 : CV_8UC1, image->data());
    cv::resize(full, *resized,
               cv::Size(static_cast<int>((s.width + scale - 1) / scale),
                        static_cast<int>((s.height + scale - 1) / scale)),
               0, 0, cv::INTER_AREA);
    return true;
}

void set_rate(benchmark::State& state, const Stream* s) {
    state.counters["Mpix/s"] =
        benchmark::Counter(s->megapixels(), benchmark::Counter::kIsIterationInvariantRate);
}

void bench_qvjpeg(benchmark::State& state, const Stream* s, unsigned scale) {
    std::vector<std::uint8_t> line;
    bool ok = true;
    // The decode stands on the left of &&, so it runs in every iteration even after a failure, and
    // one failure marks the whole run.
    for (auto _ : state) ok = decode_qvjpeg(*s, scale, &line) && ok;
    if (!ok) state.SkipWithError("decoding failed");
    set_rate(state, s);
}

void bench_libjpeg(benchmark::State& state, const Stream* s, unsigned scale) {
    std::vector<std::uint8_t> line;
    for (auto _ : state) decode_libjpeg(*s, scale, &line, false);
    set_rate(state, s);
}

void bench_resize(benchmark::State& state, const Stream* s, unsigned scale) {
    // Both buffers are kept across the iterations, so memory is allocated in the first one and
    // reused afterwards.
    std::vector<std::uint8_t> image;
    cv::Mat resized;
    for (auto _ : state) decode_and_resize(*s, scale, &image, &resized);
    set_rate(state, s);
}

// For example ycc420_a4_300dpi/restart/1:4. Registration, the child's output and the final table
// all use this key, so the rates can be matched.
std::string key(const Stream& s, unsigned scale) { return s.name + "/1:" + std::to_string(scale); }

bool decodes_at(const Stream& s, unsigned scale) {
    // Progressive streams are decoded at full size only. That leaves 4 + 4 + 1 = 9 stream and
    // scale pairs per page.
    return s.kind != Kind::kProgressive || scale == 1;
}

// Child mode: the best of a few libjpeg-turbo runs per stream and scale, as "key Mpix/s".
int run_child(const std::vector<Stream>& streams, bool small) {
    std::vector<std::uint8_t> line;
    for (const Stream& s : streams) {
        for (unsigned scale : kScales) {
            if (!decodes_at(s, scale)) continue;
            // The least time of three decodes, or of a single one in a small run.
            const double best =
                bench::best_seconds(small ? 1 : 3, [&] { decode_libjpeg(s, scale, &line, false); });
            std::printf("%s %.3f\n", key(s, scale).c_str(), s.megapixels() / best);
        }
    }
    return 0;
}

class RatioReporter : public bench::RateReporter {
public:
    // The streams are held by reference and have to outlive the reporter; main declares them
    // first.
    RatioReporter(const std::vector<Stream>& streams, std::map<std::string, double> no_simd)
        : RateReporter("Mpix/s"), streams_(streams), no_simd_(std::move(no_simd)) {}
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %8s %8s %8s %8s %8s %8s %8s\n", "stream/scale (Mpix/s)", "qvjpeg",
                    "simd", "plain", "resize", "vs simd", "vs plain", "vs resz");
        for (const Stream& s : streams_) {
            for (unsigned scale : kScales) {
                if (!decodes_at(s, scale)) continue;
                const std::string k = key(s, scale);
                const double ours = rate("decode/qvjpeg/" + k);
                const double simd = rate("decode/libjpeg_turbo/" + k);
                // At 1:1 there is nothing to resize, so no such benchmark exists and the column
                // shows 0.
                const double resize = scale > 1 ? rate("decode_resize/turbo_opencv/" + k) : 0;
                const auto it = no_simd_.find(k);
                // A key missing from the child's output counts as a rate of 0.
                const double plain = it == no_simd_.end() ? 0 : it->second;
                std::printf("%-34s %8.1f %8.1f %8.1f %8.1f %8.2f %8.2f %8.2f\n", k.c_str(), ours,
                            simd, plain, resize, ratio(ours, simd), ratio(ours, plain),
                            ratio(ours, resize));
            }
        }
    }

private:
    const std::vector<Stream>& streams_;
    std::map<std::string, double> no_simd_;
};

// Passes the address of each stream to its benchmarks, so the vector must stay unchanged until
// they have run.
void register_benchmarks(const std::vector<Stream>& streams) {
    for (const Stream& s : streams) {
        for (unsigned scale : kScales) {
            if (!decodes_at(s, scale)) continue;
            const std::string k = key(s, scale);
            benchmark::RegisterBenchmark(("decode/qvjpeg/" + k).c_str(), bench_qvjpeg, &s, scale)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("decode/libjpeg_turbo/" + k).c_str(), bench_libjpeg, &s,
                                         scale)
                ->Unit(benchmark::kMillisecond);
            // The resize comparison is made for baseline streams at 1:2, 1:4 and 1:8, which gives
            // 12 rows for the four pages.
            if (scale > 1 && s.kind == Kind::kBaseline)
                benchmark::RegisterBenchmark(("decode_resize/turbo_opencv/" + k).c_str(),
                                             bench_resize, &s, scale)
                    ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool small = small_run();
    const std::vector<Stream> streams = make_streams(small);
    // The child builds the same streams as its parent before it gets here, which is why their keys
    // agree. It returns before the codec is set up, as it runs libjpeg-turbo only.
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return run_child(streams, small);
    // OpenCV may otherwise split the resize over several threads, while the decoders run on one.
    cv::setNumThreads(1);
    // Set up once for all benchmarks and ended after the last of them, so this is in no measured
    // time.
    qvjpeg_init(nullptr, nullptr);
    register_benchmarks(streams);
    benchmark::Initialize(&argc, argv);
    // Building the reporter's arguments runs the child to its end before the first benchmark of
    // this process starts.
    RatioReporter reporter(streams, bench::rates_without_simd(kChildFlag));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    qvjpeg_end(nullptr, nullptr);
    return 0;
}
