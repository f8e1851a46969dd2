// The preview's size search on every keystroke: GetCtrlDataFromMapItems for a 600-point text
// with the pinned font, beside 600 bare QFontMetricsF width measurements of the same text, in
// the same run, with the pinned font. Counters: milliseconds of each and their ratio; A4 (the
// search stops near a quarter of the size) and a sheet-sized paper (ratio 1: the search runs
// through every size).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <chrono>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFonts.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/PreviewWindow.h"

namespace {

using trav::watermark::testing::PreviewValues;
using trav::watermark::testing::PreviewWindow;

// "Courier" resolves through fontconfig to this face of fonts-urw-base35.
constexpr char kPinnedFamily[] = "Nimbus Mono PS";
constexpr char kText[] = "CONFIDENTIAL";

QApplication& application() {
    static int argc = 1;
    static char name[] = "watermark_preview_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void SizeSearchBesideBareMeasurements(benchmark::State& state, trav::watermark::PaperSize paper) {
    application();
    PreviewValues values;
    values.text = kText;
    values.fontSize = 600;
    values.paper = paper;
    PreviewWindow window(values);
    // The font the preview measures with; the bare measurements take the same face.
    QFont font = trav::watermark::watermarkFont(QString(), 600);
    const QString text = QString::fromLatin1(kText);
    double preview = 0, bare = 0;
    bool drawn = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        drawn = drawn && window.preview().GetCtrlDataFromMapItems();
        auto middle = std::chrono::steady_clock::now();
        double sum = 0;
        for (int s = 1; s <= 600; ++s) {
            font.setPointSizeF(s);
            sum += QFontMetricsF(font).horizontalAdvance(text);
        }
        benchmark::DoNotOptimize(sum);
        auto end = std::chrono::steady_clock::now();
        preview += milliseconds(middle - start);
        bare += milliseconds(end - middle);
    }
    if (!drawn) state.SkipWithError("the preview drew nothing");
    if (!QFontInfo(font).family().startsWith(QLatin1String(kPinnedFamily))) {
        state.SkipWithError("the pinned font is not installed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["preview_ms"] = preview / n;
    state.counters["bare600_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? preview / bare : 0;
    state.SetLabel(QFontInfo(font).family().toStdString());
}

void BM_SizeSearchA4(benchmark::State& state) {
    SizeSearchBesideBareMeasurements(state, {842, 595});
}
void BM_SizeSearchSheetSizedPaper(benchmark::State& state) {
    SizeSearchBesideBareMeasurements(state, {150, 120});
}

BENCHMARK(BM_SizeSearchA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeSearchSheetSizedPaper)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
