// The CCITT operations on 600-dpi A4 pages (a text page and a dithered one): memory source ->
// KEL_EncodeMMR -> memory sink and back through KEL_DecodeMMR and KEL_DecodeMMRToQVRLE, beside
// the CCITT library used directly and libtiff's G4 (TIFFWriteEncodedStrip, TIFFReadEncodedStrip)
// on the same pages in the same run. Ends with the ratios and the chains' peak memory for the
// page and for a tenth of it. MFP_BENCH_SMALL=1 cuts every page to 128 lines.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_fax.h"
#include "bench/common/bench_pixelrate.h"
#include "bench/common/bench_size.h"
#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/core/ccitt/public/kel_decodemmr.h"
#include "kel/src/core/ccitt/public/kel_decodemmrtoqvrle.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qvccitt_testing::BitPage;

// One test page in the forms the benchmarks need. main fills page first, then tiff from page, then
// coded from tiff, because each is made out of the one before. All benchmarks of a page share the
// same Subject through a reference.
struct Subject {
    BitPage page;
    Bytes coded;  // our MMR of the page, libtiff's G4 bit for bit
    bench::MemoryFile tiff;
};

// Runs one Op between a memory source and the sink and returns run_chain's byte count, by which
// the callers tell success from failure. The height is passed apart from page.height so that the
// same input can also be run under a header for fewer rows. Op(job) is a temporary, gone when the
// lambda returns; only the engine it gave goes on in the chain.
template <class Op>
std::uint64_t chain(const BitPage& page, std::uint32_t height, const Bytes& input,
                    const kel::KEL_EncodeType* code, bench::ScratchSink& sink) {
    return bench::run_chain(
        input,
        [&](kel::KEL_Header& h) {
            h.width = page.width;
            h.height = height;
            h.bits = 1;
            h.channels = 1;
            h.color_type(kel::KEL_ColorType::gray_reverse());
            h.encode_type(code);
        },
        [](kel::KEL_Manager& job, kel::KEL_Engine* up) { return Op(job).engine(up); }, sink);
}

void count(benchmark::State& state, const BitPage& page) {
    bench::count_pixels(state, page.width, page.height);
}

void ops_encode(benchmark::State& state, Subject& s) {
    bench::ScratchSink sink;
    // Lowers the high-water mark to what is held now, so that a larger peak from an earlier
    // benchmark does not carry over into this one.
    bench::Held::peak = bench::Held::bytes;
    for (auto _ : state) {
        // The chain has to give exactly as many bytes as libtiff's strip; otherwise the benchmark
        // ends with an error instead of a rate.
        if (chain<kel::KEL_EncodeMMR>(s.page, s.page.height, s.page.rows,
                                      kel::KEL_EncodeType::raw(), sink) != s.coded.size()) {
            state.SkipWithError("the chain failed");
            return;
        }
    }
    count(state, s.page);
    bench::report_peaks(state, [&] {
        // Only the header's height shrinks, to 701 rows for a page of 7016 or 12 for one of 128;
        // the input buffer stays the whole page.
        chain<kel::KEL_EncodeMMR>(s.page, s.page.height / 10, s.page.rows,
                                  kel::KEL_EncodeType::raw(), sink);
    });
}

// Op decides whether rows or runs come out. Their byte counts differ, so the check below asks just
// for a result other than 0.
template <class Op>
void ops_decode(benchmark::State& state, Subject& s) {
    bench::ScratchSink sink;
    bench::Held::peak = bench::Held::bytes;
    for (auto _ : state) {
        if (chain<Op>(s.page, s.page.height, s.coded, kel::KEL_EncodeType::mmr(), sink) == 0) {
            state.SkipWithError("the chain failed");
            return;
        }
    }
    count(state, s.page);
    bench::report_peaks(state, [&] {
        // The header asks for a tenth of the rows while the coded data still covers the whole
        // page.
        chain<Op>(s.page, s.page.height / 10, s.coded, kel::KEL_EncodeType::mmr(), sink);
    });
}

void library_encode(benchmark::State& state, Subject& s) {
    for (auto _ : state) {
        qvccitt_testing::BytesOut out;
        // The final size is known from coded, so no time goes into regrowing the vector while rows
        // are added.
        out.bytes.reserve(s.coded.size());
        QVMMREncoder encoder(&out, s.page.width, s.page.height, nullptr, nullptr, nullptr);
        for (std::uint32_t y = 0; y < s.page.height; ++y) {
            encoder.encode(s.page.row(y));
        }
        benchmark::DoNotOptimize(out.bytes.data());
    }
    count(state, s.page);
}

void library_decode_rows(benchmark::State& state, Subject& s) {
    // Allocated once outside the loop; each iteration decodes over the rows of the one before.
    Bytes rows(s.page.rows.size());
    for (auto _ : state) {
        qvccitt_testing::BytesIn in(s.coded);
        QVMMRDecoder decoder(&in, s.page.width, s.page.height, nullptr, nullptr, nullptr);
        for (std::uint32_t y = 0; y < s.page.height; ++y) {
            decoder.decode(rows.data() + y * s.page.row_bytes());
        }
    }
    count(state, s.page);
}

void library_decode_runs(benchmark::State& state, Subject& s) {
    for (auto _ : state) {
        qvccitt_testing::BytesIn in(s.coded);
        QVMMRDecoder decoder(&in, s.page.width, s.page.height, nullptr, nullptr, nullptr);
        // run_buffer_bytes counts bytes and a value takes four, hence the division. The size comes
        // from the decoder, so the decoder has to be built before this buffer.
        std::vector<std::uint32_t> values(decoder.run_buffer_bytes / 4);
        QVRLELine line(values.data(), static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t y = 0; y < s.page.height; ++y) {
            // One line object serves the whole page and has to be reset before it takes the next
            // row.
            line.reset();
            decoder.decode(line);
        }
    }
    count(state, s.page);
}

void libtiff_encode(benchmark::State& state, Subject& s) {
    bench::MemoryFile file;
    for (auto _ : state) {
        // The timed part is the whole libtiff_fax call into a memory file, the same call that
        // makes Subject::tiff in main.
        bench::libtiff_fax(s.page, true, file);
        benchmark::DoNotOptimize(file.bytes.data());
    }
    count(state, s.page);
}

void libtiff_decode(benchmark::State& state, Subject& s) {
    Bytes rows(s.page.rows.size());
    // Opened before the loop, so that reading the TIFF's directory is not timed. The page is
    // expected in strip 0 alone, with rows large enough for all of it.
    TIFF* tiff = s.tiff.open("r");
    for (auto _ : state) {
        TIFFReadEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    }
    TIFFClose(tiff);
    count(state, s.page);
}

// Collects the rates to print the ratios after the run.
class RatioReporter : public bench::PixelRateReporter {
public:
    void print_ratios(const std::vector<std::string>& subjects) const {
        // Each entry names the operation, then its library and libtiff counterparts, spelled like
        // the suffixes registered in main. Both decoders are held against libtiff_decode, which
        // gives rows.
        const char* pairs[][3] = {
            {"ops_encode", "library_encode", "libtiff_encode"},
            {"ops_decode_rows", "library_decode_rows", "libtiff_decode"},
            {"ops_decode_runs", "library_decode_runs", "libtiff_decode"},
        };
        std::printf("\nratios of the operations (Mpixel/s): to the library, to libtiff\n");
        for (const std::string& subject : subjects) {
            for (const auto& pair : pairs) {
                const double ops = rate(subject + "/" + pair[0]);
                const double library = rate(subject + "/" + pair[1]);
                const double libtiff = rate(subject + "/" + pair[2]);
                // Requiring all three rates also keeps the divisions below away from zero.
                if (ops > 0 && library > 0 && libtiff > 0) {
                    // These are rates, so above 1 the operation is faster: 300 Mpixel/s against
                    // the library's 200 prints 1.50x.
                    std::printf("  %-16s %-16s %8.1f  %.2fx library  %.2fx libtiff\n",
                                subject.c_str(), pair[0], ops, ops / library, ops / libtiff);
                }
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::uint32_t width = 4960;
    const std::uint32_t height = bench::small_run() ? 128 : 7016;
    // The benchmarks are registered with raw pointers to the subjects and run only after this
    // loop, so the vector must live until the run is over. Through unique_ptr the subjects stay at
    // their addresses when the vector grows.
    std::vector<std::unique_ptr<Subject>> subjects;
    std::vector<std::string> names;
    for (const bool text : {true, false}) {
        auto s = std::make_unique<Subject>();
        s->page = text ? qvccitt_testing::text_page(width, height, 11)
                       : qvccitt_testing::dithered_page(width, height);
        bench::libtiff_fax(s->page, true, s->tiff);
        s->coded = bench::raw_strip(s->tiff);
        const std::string base = std::string("MMR/") + (text ? "text" : "dithered") + "/600dpi";
        names.push_back(base);
        const bench::FaxRow<Subject> rows[] = {
            {"/ops_encode", ops_encode},
            {"/library_encode", library_encode},
            {"/libtiff_encode", libtiff_encode},
            {"/ops_decode_rows", ops_decode<kel::KEL_DecodeMMR>},
            {"/ops_decode_runs", ops_decode<kel::KEL_DecodeMMRToQVRLE>},
            {"/library_decode_rows", library_decode_rows},
            {"/library_decode_runs", library_decode_runs},
            {"/libtiff_decode", libtiff_decode},
        };
        bench::register_fax_rows(base, rows, s.get());
        subjects.push_back(std::move(s));
    }
    // The same object has to be passed to the run and asked for the ratios, since it holds the
    // rates it collected.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(names);
    benchmark::Shutdown();
    return 0;
}
