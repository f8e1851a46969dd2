// The interface library's PC-fax file reader on 500 and 50,000 entries beside iconv(3)
// converting the same entries' text from UTF-16LE to UTF-8, how its time grows from 500 to
// 50,000 entries, and its CSV import of 100,000 fax rows beside libcsv parsing the same file.
// Each row prints ours, the reference and the ratio; the heap is kept warm (see main).
// MFP_BENCH_SMALL=1 shrinks the inputs for CI's smoke pass.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/GADFile.h"
#include "Listernak/DeviceAccess/LstkCSV.h"
#include "bench/common/bench_iconv.h"
#include "bench/common/bench_libcsv.h"
#include "bench/common/bench_paired.h"
#include "bench/common/bench_size.h"

namespace {

constexpr int kFewEntries = 500;
int manyEntries() { return bench::small_run() ? 5000 : 50000; }
int csvRows() { return bench::small_run() ? 2000 : 100000; }

template <std::size_t N>
void SetText(UniChar (&field)[N], const std::string& text) {
    for (std::size_t i = 0; i < text.size() && i + 1 < N; ++i)
        field[i] = static_cast<unsigned char>(text[i]);
}

LSTKDATA Entries(int count) {
    LSTKDATA set;
    set.Limit<tag_LSTK_MYFAX>() = count;
    for (int i = 0; i < count; ++i) {
        tag_LSTK_MYFAX entry{};
        entry.id = static_cast<std::uint16_t>(i);
        SetText(entry.name, "Recipient number " + std::to_string(i));
        SetText(entry.faxNumber, "0301-555-" + std::to_string(i));
        SetText(entry.company, "Company of the recipient");
        SetText(entry.note, "A note of some length about this recipient");
        set.Records<tag_LSTK_MYFAX>().push_back(entry);
    }
    return set;
}

const std::vector<std::uint8_t>& PXD(int count) {
    static const std::vector<std::uint8_t> few = Lstk::GADWriteBytes(Entries(kFewEntries));
    static const std::vector<std::uint8_t> many = Lstk::GADWriteBytes(Entries(manyEntries()));
    return count == kFewEntries ? few : many;
}

// The entries' text units alone, UTF-16LE.
std::vector<char> TextUnits(int count) {
    std::vector<char> units;
    const LSTKDATA set = Entries(count);
    for (const auto& entry : set.Records<tag_LSTK_MYFAX>()) {
        for (const auto* text : {entry.name, entry.faxNumber, entry.company, entry.note}) {
            for (; *text != 0; ++text) {
                units.push_back(static_cast<char>(*text & 0xFF));
                units.push_back(static_cast<char>(*text >> 8));
            }
        }
    }
    return units;
}

// One read of the file into a set with its limit raised; the set is freed after the timing.
double TimedRead(int count, benchmark::State& state) {
    LSTKDATA set;
    set.Limit<tag_LSTK_MYFAX>() = count;
    const double seconds = bench::cpuSeconds([&] {
        if (Lstk::GADReadBytes(PXD(count), set) != LSTKERR_NOERR) state.SkipWithError("failed");
    });
    if (set.Records<tag_LSTK_MYFAX>().size() != static_cast<std::size_t>(count))
        state.SkipWithError("entries lost");
    return seconds;
}

void BM_PXDRead(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<char> units = TextUnits(count);
    bench::IconvUTF16LEToUTF8 iconv(units);
    bench::PairedTimes times("ours", "iconv");
    for (auto _ : state) {
        const double ours = TimedRead(count, state);
        times.add(state, ours, bench::cpuSeconds([&] { iconv.convert(); }));
    }
    times.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PXD(count).size()));
}
BENCHMARK(BM_PXDRead)
    ->Arg(kFewEntries)
    ->Arg(manyEntries())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The many entries' read over one read of 500 (goal: at most 120, linear).
void BM_PXDReadScaling(benchmark::State& state) {
    constexpr int kFewReads = 20;
    bench::PairedTimes times("many", "few");
    for (auto _ : state) {
        const double many = TimedRead(manyEntries(), state);
        double few = 0;
        for (int i = 0; i < kFewReads; ++i) few += TimedRead(kFewEntries, state);
        times.add(state, many, few / kFewReads);
    }
    times.report(state);
}
BENCHMARK(BM_PXDReadScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

const std::string& CSVFile() {
    static const std::string text = [] {
        std::string rows;
        for (int i = 0; i < csvRows(); ++i) {
            rows += std::to_string(i % 60000) + ",\"Recipient, number " + std::to_string(i) +
                    "\",0301-555-" + std::to_string(i) + "\r\n";
        }
        return rows;
    }();
    return text;
}

void BM_CSVImport(benchmark::State& state) {
    const std::string& text = CSVFile();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    bench::PairedTimes times("ours", "libcsv");
    for (auto _ : state) {
        LSTKDATA set;
        set.Limit<tag_LSTK_FAX>() = csvRows();
        const double ours =
            bench::cpuSeconds([&] { Lstk::CSVImportBytes(bytes, Lstk::kCSVFax, set); });
        if (set.Records<tag_LSTK_FAX>().size() != static_cast<std::size_t>(csvRows()))
            state.SkipWithError("rows lost");
        std::size_t rows = 0;
        const double libcsv = bench::cpuSeconds([&] { rows = bench::libcsvRows(text); });
        if (rows != static_cast<std::size_t>(csvRows())) state.SkipWithError("libcsv rows lost");
        times.add(state, ours, libcsv);
    }
    times.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CSVImport)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // As in the address-book library's benchmark: each iteration frees the tens of megabytes of
    // records it read, which glibc would hand back to the kernel, and the next read would have
    // the kernel clear them again. Kept, they measure the reader on a warm heap, as iconv's
    // output buffer and the 500 entries' records always are.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
