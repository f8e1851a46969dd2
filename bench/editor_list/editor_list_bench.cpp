// The main window's list rebuilt on each keystroke of a three-letter search ("a", "ab", "abe")
// over 1,500 records of every kind with every optional column shown, against the fake document,
// beside a reference loop over the same column texts: ICU's u_strncasecmp prefix test and
// std::stable_sort on the same keys. MFP_BENCH_SMALL=1 shrinks the book for CI's smoke pass.
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <QApplication>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/MRVRecordKeyValue.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
#include "Contavel/AddBookClass/testing/MRVSampleAddressBook.h"
#include "Contavel/Common/ContavelStringExtension.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "bench/common/bench_size.h"
#include "platform/bundle/Bundle.h"
#include "platform/text/Text.h"

namespace {

const char* const kKeystrokes[] = {"a", "ab", "abe"};

// The window is made with a pointer to the document beside it, so a Book must not be moved once it
// is filled.
struct Book {
    MRVFakeMainWindowDocument document;
    std::unique_ptr<MRVMainWindowController> window;
};

// Built on the first call and shared by both rows, so the setup is paid once, outside the timed
// loops. It needs the QApplication and the globals that main prepares first. The Book is never
// deleted, so no window is torn down after main's QApplication has gone.
Book& book() {
    static Book* shared = [] {
        auto* b = new Book;
        // Five entry kinds of 300 each, and the six groups.
        mrvFillSampleAddressBook(b->document, bench::small_run() ? 60 : 300);
        b->window = MRVMainWindowController::init(&b->document, nullptr);
        b->window->window()->resize(900, 560);
        // These calls toggle, so they belong in this one-time setup: a second pass would flip the
        // columns back.
        for (int tag = 6; tag <= 15; ++tag) b->window->toggleColumnByTag(tag);
        // The same mask, 31, goes to recordsOfTypes in both rows, so that they work over the same
        // records.
        b->window->selectTypes(31);
        return b;
    }();
    return *shared;
}

void BM_RebuildRecordsInListView(benchmark::State& state) {
    Book& b = book();
    std::size_t stroke = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        // stroke runs on across iterations, so the texts come round as "a", "ab", "abe", "a" and
        // so on; a row's time is the mean over the three prefixes.
        b.window->searchField()->setText(kKeystrokes[stroke++ % 3]);
        b.window->rebuildRecordsInListViewWithScroll(true);
        shown += b.document.getRecordsInListView().size();
    }
    benchmark::DoNotOptimize(shown);
    state.counters["records"] = static_cast<double>(b.document.recordsOfTypes(31).size());
}

// The same filter and sort, written plainly over ICU.
void BM_ReferenceFilterAndSort(benchmark::State& state) {
    // The search keys are taken from the window's own columns, so the reference looks at the texts
    // the list shows. Type and group are left out of the prefix test but still order the rows
    // below.
    Book& b = book();
    std::vector<std::string> keys;
    for (const auto& column : b.window->listView()->tableColumns()) {
        if (column.identifier != "typeString" && column.identifier != "groupString") {
            keys.push_back(column.identifier);
        }
    }
    // Getters are looked up once, before the loop, so only calling them is timed.
    std::vector<MRVRecordValueGetter> getters;
    for (const auto& key : keys) getters.push_back(mrvRecordValueGetterForKey(key));
    std::size_t stroke = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::u16string prefix = platform::text::utf16FromUtf8(kKeystrokes[stroke++ % 3]);
        // Fetched inside the loop, so collecting the records counts as part of each keystroke here
        // too.
        const auto all = b.document.recordsOfTypes(31);
        struct Row {
            MRVAddressRecordPointer record;
            std::u16string type, group;
            std::int32_t number;
        };
        std::vector<Row> rows;
        for (const auto& record : all) {
            bool keep = false;
            for (const auto getter : getters) {
                const std::u16string value = platform::text::utf16FromUtf8(getter(*record));
                // Lengths are in UTF-16 units. For the prefix "abe", "Ab" is dropped by the size
                // test alone, while "Abel" goes on to the case-folded comparison of its first
                // three units and matches.
                if (value.size() >= prefix.size() &&
                    u_strncasecmp(value.data(), prefix.data(), static_cast<int32_t>(prefix.size()),
                                  U_FOLD_CASE_DEFAULT) == 0) {
                    keep = true;
                    // One matching column is enough; going on would add the same record again or
                    // cost needless conversions.
                    break;
                }
            }
            if (keep) {
                // The sort texts are converted once per kept row, not in each comparison of the
                // sort.
                rows.push_back(
                    {record, platform::text::utf16FromUtf8(record->typeString().value_or("")),
                     platform::text::utf16FromUtf8(record->groupString()), record->number()});
            }
        }
        // Orders by type, then group, then number. Each level decides only when the one before is
        // equal, and a full tie returns false, as a strict ordering must; the stable sort then
        // leaves tied rows in the order recordsOfTypes gave them.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            if (const auto c = numericCompareUnits(a.type, b.type);
                c != MRVComparisonResult::OrderedSame) {
                return c == MRVComparisonResult::OrderedAscending;
            }
            if (const auto c = numericCompareUnits(a.group, b.group);
                c != MRVComparisonResult::OrderedSame) {
                return c == MRVComparisonResult::OrderedAscending;
            }
            return a.number < b.number;
        });
        shown += rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    benchmark::DoNotOptimize(shown);
}

BENCHMARK(BM_RebuildRecordsInListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceFilterAndSort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication is constructed, which is when Qt picks its platform
    // plugin. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!platform::mainBundle()) {
        platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", MFP_CONTAVEL_BUNDLE});
    }
    // Done before the benchmarks run, since the first of them builds the shared book.
    comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
