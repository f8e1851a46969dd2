// MH and MMR coding of A4 bilevel pages (200, 300 and 600 dpi; a text page and a dithered
// one), ours beside libtiff's fax codec on the same one-strip pages in the same run. Decoding is
// measured into run lines and into raw rows; libtiff decodes into raw rows. At the end the
// ratios ours / libtiff are printed, and those of the paired rows, which decode the page into rows
// with both in every iteration. MFP_BENCH_SMALL=1 cuts every page to 128 lines.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/bench_fax.h"
#include "bench/common/bench_paired.h"
#include "bench/common/bench_pixelrate.h"
#include "bench/common/bench_size.h"
#include "bench/common/bench_tiffmemory.h"
#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMHEncoder.h"
#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"

namespace {

using qvccitt_testing::BitPage;
using qvccitt_testing::BytesIn;
using qvccitt_testing::BytesOut;
using Bytes = std::vector<std::uint8_t>;

using bench::MemoryFile;
using bench::small_run;

// Selects the coder, the decoder and libtiff's scheme alike, so one Subject always uses the same
// coding on both sides.
enum class Coding { mh, mmr };

void libtiff_encode(const BitPage& page, Coding coding, MemoryFile& file) {
    bench::libtiff_fax(page, coding == Coding::mmr, file);
}

Bytes ours_encode(const BitPage& page, Coding coding) {
    // Declared before the encoder, which is given its address, so the encoder is destroyed first.
    BytesOut out;
    // Room for the uncoded size, so the vector does not grow while the coded page is no larger
    // than the raw one.
    out.bytes.reserve(page.rows.size());
    std::unique_ptr<QVCCITTEncoder> encoder;
    if (coding == Coding::mh) {
        // The same four option values are used in ours_decoder; both places have to change
        // together.
        const QVMHOption option(0, 0, 1, 0);
        encoder.reset(new QVMHEncoder(&out, page.width, page.height, &option, nullptr, nullptr));
    } else {
        encoder.reset(new QVMMREncoder(&out, page.width, page.height, nullptr, nullptr, nullptr));
    }
    // The encoder takes one row per call, from the top down, and the coded bytes collect in out.
    for (std::uint32_t y = 0; y < page.height; ++y) {
        encoder->encode(page.row(y));
    }
    return std::move(out.bytes);
}

// The decoder is given the address of in, so in has to live as long as the decoder. The callers
// declare it just before the decoder, in the same scope.
std::unique_ptr<QVCCITTDecoder> ours_decoder(const BitPage& page, Coding coding, BytesIn& in) {
    if (coding == Coding::mh) {
        const QVMHOption option(0, 0, 1, 0);
        return std::make_unique<QVMHDecoder>(&in, page.width, page.height, &option, nullptr,
                                             nullptr);
    }
    return std::make_unique<QVMMRDecoder>(&in, page.width, page.height, nullptr, nullptr, nullptr);
}

// One page in one coding with all that its rows need. Both decoders read what libtiff coded: ours
// takes the bare strip, libtiff the whole file. The benchmarks hold pointers to it, so it must not
// move or go away before they have run.
struct Subject {
    BitPage page;
    Coding coding;
    Bytes strip;      // libtiff's strip of the page
    MemoryFile tiff;  // the page as libtiff wrote it
};

void count_pixels(benchmark::State& state, const BitPage& page) {
    bench::count_pixels(state, page.width, page.height);
}

void encode_ours(benchmark::State& state, Subject& s) {
    for (auto _ : state) {
        // A new encoder and output buffer are made in every iteration, so their setup is part of
        // the measured time. DoNotOptimize keeps the unused result from being dropped.
        benchmark::DoNotOptimize(ours_encode(s.page, s.coding));
    }
    count_pixels(state, s.page);
}

void encode_libtiff(benchmark::State& state, Subject& s) {
    // One file object serves all iterations, unlike our side, which starts with a new output
    // vector each time.
    MemoryFile file;
    for (auto _ : state) {
        libtiff_encode(s.page, s.coding, file);
        benchmark::DoNotOptimize(file.bytes.data());
    }
    count_pixels(state, s.page);
}

void decode_ours_runs(benchmark::State& state, Subject& s) {
    for (auto _ : state) {
        BytesIn in(s.strip);
        auto decoder = ours_decoder(s.page, s.coding, in);
        // run_buffer_bytes is a size in bytes and the runs are 32-bit values, hence the division
        // by 4. The decoder must exist first, since it states the size.
        std::vector<std::uint32_t> values(decoder->run_buffer_bytes / 4);
        QVRLELine line(values.data(), static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t y = 0; y < s.page.height; ++y) {
            // The same line is filled again for each row, so only the last row's runs remain. The
            // pixels are therefore not compared here; the decoder's status is the check.
            decoder->decode(line);
        }
        // A status code of 1 is taken as success. On anything else the function returns before a
        // pixel rate is set.
        if (decoder->status.code != 1) {
            state.SkipWithError("our decoder failed");
            return;
        }
    }
    count_pixels(state, s.page);
}

void decode_ours_rows(benchmark::State& state, Subject& s) {
    // Allocated once outside the loop, so the iterations time decoding and the decoder's setup but
    // not this buffer.
    Bytes rows(s.page.rows.size());
    for (auto _ : state) {
        BytesIn in(s.strip);
        auto decoder = ours_decoder(s.page, s.coding, in);
        for (std::uint32_t y = 0; y < s.page.height; ++y) {
            decoder->decode(rows.data() + y * s.page.row_bytes());
        }
    }
    // Compared after the loop, outside the measured time, and so on the rows of the last
    // iteration. As libtiff coded the strip, this also shows that our decoder reads another
    // encoder's output correctly.
    if (rows != s.page.rows) {
        state.SkipWithError("our rows differ from the page");
    }
    count_pixels(state, s.page);
}

void decode_libtiff(benchmark::State& state, Subject& s) {
    Bytes rows(s.page.rows.size());
    // Opened once before the loop, so opening the file is not measured. Strip 0 holds the whole
    // page, because the pages are written as one strip.
    TIFF* tiff = s.tiff.open("r");
    for (auto _ : state) {
        TIFFReadEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    }
    TIFFClose(tiff);
    count_pixels(state, s.page);
}

// Our rows and libtiff's in every iteration, by the thread's CPU time: the steadier ratio on a
// shared machine.
void paired_decode_rows(benchmark::State& state, Subject& s) {
    // Each side has its own buffer, so that both results can be checked against the page after the
    // loop.
    Bytes ours(s.page.rows.size());
    Bytes theirs(s.page.rows.size());
    TIFF* tiff = s.tiff.open("r");
    bench::PairedTimes times("ours", "libtiff");
    for (auto _ : state) {
        // Making the decoder is inside the measured part, as in decode_ours_rows.
        const double ours_time = bench::cpuSeconds([&] {
            BytesIn in(s.strip);
            auto decoder = ours_decoder(s.page, s.coding, in);
            for (std::uint32_t y = 0; y < s.page.height; ++y) {
                decoder->decode(ours.data() + y * s.page.row_bytes());
            }
        });
        const double libtiff_time = bench::cpuSeconds([&] {
            TIFFReadEncodedStrip(tiff, 0, theirs.data(), static_cast<tmsize_t>(theirs.size()));
        });
        // This benchmark is registered with manual time, so the measured times have to be passed
        // on through state here.
        times.add(state, ours_time, libtiff_time);
    }
    TIFFClose(tiff);
    if (ours != s.page.rows || theirs != s.page.rows) {
        state.SkipWithError("the rows differ from the page");
    }
    // RatioReporter looks for the counters ratio, ours_ms and libtiff_ms on this benchmark;
    // without ratio it leaves the row out of the paired table.
    times.report(state);
    count_pixels(state, s.page);
}

// Collects the rates to print ours / libtiff after the run, and the paired rows' times.
class RatioReporter : public bench::PixelRateReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as the mean and the
            // deviation. Only the median is taken from those; it arrives after the single runs and
            // replaces their entry, as both have the same function name.
            const bool single_or_median =
                run.run_type != Run::RT_Aggregate || run.aggregate_name == "median";
            const auto ratio = run.counters.find("ratio");
            if (single_or_median && !run.error_occurred && ratio != run.counters.end()) {
                paired_[run.run_name.function_name] = {
                    run.counters.at("ours_ms"), run.counters.at("libtiff_ms"), ratio->second};
            }
        }
        // The base class still gets every run, for the console output and for the rates that
        // print_ratios reads.
        PixelRateReporter::ReportRuns(runs);
    }

    void print_ratios() const {
        std::printf("\nratio ours / libtiff (Mpixel/s):\n");
        for (const auto& [name, rate] : rates()) {
            // Splits at the last slash: MMR/text/300dpi/libtiff_decode gives the subject
            // MMR/text/300dpi and the kind libtiff_decode. The loop acts on libtiff's rows only,
            // and one libtiff decode rate is set against both of our ways to decode.
            const auto cut = name.rfind('/');
            const std::string subject = name.substr(0, cut);
            const std::string kind = name.substr(cut + 1);
            if (kind == "libtiff_decode") {
                for (const char* ours : {"ours_decode_runs", "ours_decode_rows"}) {
                    print(subject, ours, rate);
                }
            } else if (kind == "libtiff_encode") {
                print(subject, "ours_encode", rate);
            }
        }
        std::printf("\npaired rows, ours / libtiff (thread CPU time per page):\n");
        for (const auto& [name, p] : paired_) {
            std::printf("  %-44s %9.3f ms / %9.3f ms = %.2fx\n", name.c_str(), p.ours, p.libtiff,
                        p.ratio);
        }
    }

private:
    struct Paired {
        double ours, libtiff, ratio;
    };
    std::map<std::string, Paired> paired_;

    void print(const std::string& subject, const char* ours, double libtiff) const {
        // Prints nothing if our row did not run or libtiff's rate is 0. These are rates, so 300
        // against 200 Mpixel/s prints 1.50x and means that ours is faster.
        const auto it = rates().find(subject + "/" + ours);
        if (it != rates().end() && libtiff > 0) {
            std::printf("  %-28s %-17s %8.1f vs %8.1f  %.2fx\n", subject.c_str(), ours, it->second,
                        libtiff, it->second / libtiff);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A4 in pixels: 210 mm / 25.4 x 200 dpi is about 1654 across, and 297 mm / 25.4 x 200 is about
    // 2339 down.
    const struct {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
    } sizes[] = {{"200dpi", 1654, 2339}, {"300dpi", 2480, 3508}, {"600dpi", 4960, 7016}};
    std::vector<std::unique_ptr<Subject>> subjects;
    for (const auto& size : sizes) {
        // Only the height is cut, so a small run still codes rows of full width.
        const std::uint32_t height = small_run() ? 128 : size.height;
        for (const bool text : {true, false}) {
            for (const Coding coding : {Coding::mh, Coding::mmr}) {
                // Held by pointer, so the Subject keeps its address when the vector grows; the
                // registered benchmarks store that address.
                auto s = std::make_unique<Subject>();
                s->page = text ? qvccitt_testing::text_page(size.width, height, 11)
                               : qvccitt_testing::dithered_page(size.width, height);
                s->coding = coding;
                // The page must be set before this call, and the strip is taken from the file
                // written here.
                libtiff_encode(s->page, coding, s->tiff);
                s->strip = bench::raw_strip(s->tiff);
                // Gives names such as MH/dithered/600dpi. print_ratios finds its partners by the
                // suffixes in the table below, so renaming one means changing it there too.
                const std::string base = std::string(coding == Coding::mh ? "MH/" : "MMR/") +
                                         (text ? "text/" : "dithered/") + size.name;
                const bench::FaxRow<Subject> rows[] = {
                    {"/ours_encode", encode_ours},
                    {"/libtiff_encode", encode_libtiff},
                    {"/ours_decode_runs", decode_ours_runs},
                    {"/ours_decode_rows", decode_ours_rows},
                    {"/libtiff_decode", decode_libtiff},
                };
                bench::register_fax_rows(base, rows, s.get());
                auto* paired =
                    benchmark::RegisterBenchmark((base + "/paired_decode_rows").c_str(),
                                                 [subject = s.get()](benchmark::State& st) {
                                                     paired_decode_rows(st, *subject);
                                                 });
                // Takes the time passed on by the benchmark itself instead of the loop's wall
                // time, which would cover both decoders together.
                paired->UseManualTime()->Unit(benchmark::kMillisecond);
                if (small_run()) {
                    paired->Iterations(1);
                }
                // Moved only after all rows are registered, because s is null from here on. The
                // vector lives until main returns and so outlasts the run.
                subjects.push_back(std::move(s));
            }
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
