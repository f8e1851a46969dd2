// MH and MMR coding of A4 bilevel pages (200, 300 and 600 dpi; a text page and a dithered
// one), ours beside libtiff's fax codec on the same one-strip pages in the same run. Decoding is
// measured into run lines and into raw rows; libtiff decodes into raw rows. At the end the
// ratios ours / libtiff are printed. MFP_BENCH_SMALL=1 cuts every page to 128 lines.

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

enum class Coding { mh, mmr };

// libtiff's G3 with EOLs (T4Options 0) or G4, one strip for the page.
void libtiff_encode(const BitPage& page, Coding coding, MemoryFile& file) {
    file.bytes.clear();
    TIFF* tiff = file.open("w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.height);
    if (coding == Coding::mh) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, 0);
    } else {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    }
    TIFFWriteEncodedStrip(tiff, 0, const_cast<std::uint8_t*>(page.rows.data()),
                          static_cast<tmsize_t>(page.rows.size()));
    TIFFClose(tiff);
}

Bytes ours_encode(const BitPage& page, Coding coding) {
    BytesOut out;
    out.bytes.reserve(page.rows.size());
    std::unique_ptr<QVCCITTEncoder> encoder;
    if (coding == Coding::mh) {
        const QVMHOption option(0, 0, 1, 0);
        encoder.reset(new QVMHEncoder(&out, page.width, page.height, &option, nullptr, nullptr));
    } else {
        encoder.reset(new QVMMREncoder(&out, page.width, page.height, nullptr, nullptr, nullptr));
    }
    for (std::uint32_t y = 0; y < page.height; ++y) {
        encoder->encode(page.row(y));
    }
    return std::move(out.bytes);
}

std::unique_ptr<QVCCITTDecoder> ours_decoder(const BitPage& page, Coding coding, BytesIn& in) {
    if (coding == Coding::mh) {
        const QVMHOption option(0, 0, 1, 0);
        return std::make_unique<QVMHDecoder>(&in, page.width, page.height, &option, nullptr,
                                             nullptr);
    }
    return std::make_unique<QVMMRDecoder>(&in, page.width, page.height, nullptr, nullptr, nullptr);
}

struct Subject {
    BitPage page;
    Coding coding;
    Bytes strip;      // libtiff's strip of the page
    MemoryFile tiff;  // the page as libtiff wrote it
};

void count_pixels(benchmark::State& state, const BitPage& page) {
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * page.width * page.height / 1e6,
                           benchmark::Counter::kIsRate);
}

void encode_ours(benchmark::State& state, Subject& s) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ours_encode(s.page, s.coding));
    }
    count_pixels(state, s.page);
}

void encode_libtiff(benchmark::State& state, Subject& s) {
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
        std::vector<std::uint32_t> values(decoder->run_buffer_bytes / 4);
        QVRLELine line(values.data(), static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t y = 0; y < s.page.height; ++y) {
            decoder->decode(line);
        }
        if (decoder->status.code != 1) {
            state.SkipWithError("our decoder failed");
            return;
        }
    }
    count_pixels(state, s.page);
}

void decode_ours_rows(benchmark::State& state, Subject& s) {
    Bytes rows(s.page.rows.size());
    for (auto _ : state) {
        BytesIn in(s.strip);
        auto decoder = ours_decoder(s.page, s.coding, in);
        for (std::uint32_t y = 0; y < s.page.height; ++y) {
            decoder->decode(rows.data() + y * s.page.row_bytes());
        }
    }
    if (rows != s.page.rows) {
        state.SkipWithError("our rows differ from the page");
    }
    count_pixels(state, s.page);
}

void decode_libtiff(benchmark::State& state, Subject& s) {
    Bytes rows(s.page.rows.size());
    TIFF* tiff = s.tiff.open("r");
    for (auto _ : state) {
        TIFFReadEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    }
    TIFFClose(tiff);
    count_pixels(state, s.page);
}

// Collects the rates to print ours / libtiff after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("Mpixel/s");
            if (it != run.counters.end()) {
                rates[run.run_name.function_name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        std::printf("\nratio ours / libtiff (Mpixel/s):\n");
        for (const auto& [name, rate] : rates) {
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
    }

private:
    void print(const std::string& subject, const char* ours, double libtiff) const {
        const auto it = rates.find(subject + "/" + ours);
        if (it != rates.end() && libtiff > 0) {
            std::printf("  %-28s %-17s %8.1f vs %8.1f  %.2fx\n", subject.c_str(), ours, it->second,
                        libtiff, it->second / libtiff);
        }
    }

    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const struct {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
    } sizes[] = {{"200dpi", 1654, 2339}, {"300dpi", 2480, 3508}, {"600dpi", 4960, 7016}};
    std::vector<std::unique_ptr<Subject>> subjects;
    for (const auto& size : sizes) {
        const std::uint32_t height = small_run() ? 128 : size.height;
        for (const bool text : {true, false}) {
            for (const Coding coding : {Coding::mh, Coding::mmr}) {
                auto s = std::make_unique<Subject>();
                s->page = text ? qvccitt_testing::text_page(size.width, height, 11)
                               : qvccitt_testing::dithered_page(size.width, height);
                s->coding = coding;
                libtiff_encode(s->page, coding, s->tiff);
                TIFF* tiff = s->tiff.open("r");
                s->strip.resize(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)));
                TIFFReadRawStrip(tiff, 0, s->strip.data(), static_cast<tmsize_t>(s->strip.size()));
                TIFFClose(tiff);
                const std::string base = std::string(coding == Coding::mh ? "MH/" : "MMR/") +
                                         (text ? "text/" : "dithered/") + size.name;
                Subject* p = s.get();
                const std::pair<const char*, void (*)(benchmark::State&, Subject&)> runs[] = {
                    {"/ours_encode", encode_ours},
                    {"/libtiff_encode", encode_libtiff},
                    {"/ours_decode_runs", decode_ours_runs},
                    {"/ours_decode_rows", decode_ours_rows},
                    {"/libtiff_decode", decode_libtiff},
                };
                for (const auto& [kind, function] : runs) {
                    auto* b = benchmark::RegisterBenchmark(
                        (base + kind).c_str(),
                        [p, f = function](benchmark::State& st) { f(st, *p); });
                    b->Unit(benchmark::kMillisecond);
                    if (small_run()) {
                        b->Iterations(1);  // CI: each once, so that nothing rots
                    }
                }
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
