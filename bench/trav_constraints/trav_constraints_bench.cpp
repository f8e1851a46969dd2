// The print-dialog framework's constraint table on a generated PPD (30 options of 10 choices,
// 2,000 UI constraints): building it from the PPD, reading it from a cache file, and one lookup
// of every choice, beside one libcups ppdConflicts() call on the same marks. Then a JPEG to the
// print path's BMP through ConvertImgType beside Qt's own read and BMP write of it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <benchmark/benchmark.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/CQuickXPPD.h"
#include "VRT-CocoaPDE/TRAVFramework/ImageConversion.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/PPDFixture.h"
#include "bench/common/bench_size.h"

namespace {

constexpr int kOptions = 30, kChoices = 10, kConstraints = 2000;

struct Fixture {
    trav::testing::PPDFixture file{trav::testing::GeneratedPPD(kOptions, kChoices, kConstraints)};
    std::vector<std::string> keywords;
    std::string cache;

    Fixture() {
        // The marks start from the defaults, then options 0, 3, 6 and so on up to 27, ten of the
        // thirty, go to C1. They stay like this for all the benchmarks that use the PPD.
        ppdMarkDefaults(file.ppd());
        // Every third option away from its default.
        for (int o = 0; o < kOptions; o += 3) {
            ppdMarkOption(file.ppd(), ("ZROpt" + std::to_string(o)).c_str(), "C1");
        }
        for (int o = 0; o < kOptions; ++o) keywords.push_back("ZROpt" + std::to_string(o));
        // The array is passed without a count, and the empty entry closes it. The section name
        // must be the one that BM_ReadFromCacheFile asks for.
        const trav::x_PDEConstr sections[] = {{"ImageOptionPDETiger", &keywords}, {}};
        trav::ConstraintMultimap scratch;
        trav::CQuickXPPD writer(file.ppd(), &scratch, sections, file.path().c_str());
        std::ostringstream out;
        out << writer;
        cache = out.str();
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void BM_BuildFromPPD(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // A new table for each pass, so that each one fills an empty table; its construction and
        // destruction are timed too.
        trav::ConstraintMultimap table(100);
        trav::SetXppdForKeywords(f.file.ppd(), &table, f.keywords);
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_BuildFromPPD)->Unit(benchmark::kMillisecond);

void BM_ReadFromCacheFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // The text comes from memory, so parsing is timed and disk access is not; copying the text
        // into the stream is.
        std::istringstream in(f.cache);
        trav::ConstraintMultimap table(100);
        trav::CQuickXPPD reader(&table, "ImageOptionPDETiger");
        in >> reader;
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_ReadFromCacheFile)->Unit(benchmark::kMillisecond);

void BM_LookupEveryChoice(benchmark::State& state) {
    Fixture& f = fixture();
    trav::ConstraintMultimap table(100);
    trav::SetXppdForKeywords(f.file.ppd(), &table, f.keywords);
    // The generated options are expected in the second group, so the PPD needs at least two. 30
    // options of 10 choices make 300 lookups a pass.
    const ppd_group_t& group = f.file.ppd()->groups[1];
    int conflicted = 0;
    for (auto _ : state) {
        // Reset in each pass, so that the counter shows the conflicts of one pass and not a sum
        // that grows with the iterations.
        conflicted = 0;
        for (int o = 0; o < group.num_options; ++o) {
            const ppd_option_t& option = group.options[o];
            for (int c = 0; c < option.num_choices; ++c) {
                conflicted += trav::IsPPDChoiceConflicted(f.file.ppd(), &table, option.keyword,
                                                          option.choices[c].choice);
            }
        }
        benchmark::DoNotOptimize(conflicted);
    }
    state.counters["entries"] = static_cast<double>(table.size());
    state.counters["conflicted"] = conflicted;
}
BENCHMARK(BM_LookupEveryChoice)->Unit(benchmark::kMicrosecond);

// One call checks the marked choices against the constraints, whereas BM_LookupEveryChoice asks
// about each choice, marked or not.
void BM_LibcupsPpdConflicts(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(ppdConflicts(f.file.ppd()));
}
BENCHMARK(BM_LibcupsPpdConflicts)->Unit(benchmark::kMicrosecond);

struct Picture {
    std::string folder, jpeg;
    Picture() {
        // mkdtemp writes the folder's name over the six X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/trav_bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        jpeg = folder + "/picture.jpg";
        const bool small = bench::small_run();
        QImage image(small ? 600 : 6000, small ? 400 : 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The masks keep each channel within 0 to 255, and the pattern repeats every 256
            // pixels: x = 300, y = 5 gives red 44, green 5 and blue 41.
            for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
        QImageWriter(QString::fromStdString(jpeg), "jpeg").write(image);
    }
    // Takes the JPEG and also the BMP files that the two conversions write beside it.
    ~Picture() { std::filesystem::remove_all(folder); }
};

Picture& picture() {
    static Picture made;
    return made;
}

void BM_ConvertImgTypeToBmp(benchmark::State& state) {
    Picture& p = picture();
    const std::string out = p.folder + "/ours.bmp";
    for (auto _ : state) {
        // Any code but 0 counts as a failure. Each pass reads the JPEG and writes the same output
        // file again, as the Qt benchmark does, so file access weighs on both.
        if (trav::ConvertImgType(p.jpeg.c_str(), out.c_str(), trav::kImgBMP, false) != 0) {
            state.SkipWithError("conversion failed");
        }
    }
}
BENCHMARK(BM_ConvertImgTypeToBmp)->Unit(benchmark::kMillisecond);

void BM_QtReadAndWriteBmp(benchmark::State& state) {
    Picture& p = picture();
    const QString out = QString::fromStdString(p.folder + "/qt.bmp");
    for (auto _ : state) {
        const QImage image = QImageReader(QString::fromStdString(p.jpeg)).read();
        if (!QImageWriter(out, "bmp").write(image)) state.SkipWithError("Qt write failed");
    }
}
BENCHMARK(BM_QtReadAndWriteBmp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
