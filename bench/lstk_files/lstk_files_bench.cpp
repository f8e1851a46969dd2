// The interface library's PC-fax file reader on 500 and 50,000 entries beside iconv(3)
// converting the same text from UTF-16LE to UTF-8, and its CSV import of 100,000 fax rows beside
// libcsv parsing the same file.
#include <benchmark/benchmark.h>
#include <csv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/GADFile.h"
#include "Listernak/DeviceAccess/LstkCSV.h"
#include "bench/common/bench_iconv.h"

namespace {

constexpr int kManyEntries = 50000;
constexpr int kCSVRows = 100000;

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
    static std::vector<std::uint8_t> small = Lstk::GADWriteBytes(Entries(500));
    static std::vector<std::uint8_t> many = Lstk::GADWriteBytes(Entries(kManyEntries));
    return count == 500 ? small : many;
}

void BM_PXDRead(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t>& bytes = PXD(count);
    for (auto _ : state) {
        LSTKDATA set;
        set.Limit<tag_LSTK_MYFAX>() = count;
        benchmark::DoNotOptimize(Lstk::GADReadBytes(bytes, set));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PXDRead)->Arg(500)->Arg(kManyEntries)->Unit(benchmark::kMillisecond);

// The file's text units alone, UTF-16LE.
std::vector<char> TextUnits() {
    std::vector<char> units;
    const LSTKDATA set = Entries(kManyEntries);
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

void BM_IconvUTF16ToUTF8(benchmark::State& state) {
    std::vector<char> units = TextUnits();
    bench::iconvUTF16LEToUTF8(state, units);
}
BENCHMARK(BM_IconvUTF16ToUTF8)->Unit(benchmark::kMillisecond);

const std::string& CSVFile() {
    static const std::string text = [] {
        std::string rows;
        for (int i = 0; i < kCSVRows; ++i) {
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
    for (auto _ : state) {
        LSTKDATA set;
        set.Limit<tag_LSTK_FAX>() = kCSVRows;
        Lstk::CSVImportBytes(bytes, Lstk::kCSVFax, set);
        if (set.Records<tag_LSTK_FAX>().size() != static_cast<std::size_t>(kCSVRows)) {
            state.SkipWithError("rows lost");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CSVImport)->Unit(benchmark::kMillisecond);

struct Counts {
    std::size_t fields = 0;
    std::size_t rows = 0;
};

void BM_LibcsvParse(benchmark::State& state) {
    const std::string& text = CSVFile();
    for (auto _ : state) {
        csv_parser parser;
        csv_init(&parser, 0);
        Counts counts;
        csv_parse(
            &parser, text.data(), text.size(),
            [](void*, std::size_t, void* c) { ++static_cast<Counts*>(c)->fields; },
            [](int, void* c) { ++static_cast<Counts*>(c)->rows; }, &counts);
        csv_fini(
            &parser, [](void*, std::size_t, void*) {}, [](int, void*) {}, &counts);
        csv_free(&parser);
        if (counts.rows != static_cast<std::size_t>(kCSVRows)) state.SkipWithError("rows lost");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LibcsvParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
