// The address-book library's files beside reference libraries on the same input: the PC-fax
// file read and written for 500 and 50,000 entries beside iconv(3) turning the file's text
// units from UTF-16LE into UTF-8, and how the read's time grows from 500 to 50,000 entries; the
// CSV import and export of 100,000 rows beside libcsv parsing the same file; Blowfish ECB over
// 100 KB by the facade's Lstk_Encode and by CBlowFish beside OpenSSL's BF_ecb_encrypt. The read
// and import rows print ours, the reference and the ratio. MFP_BENCH_SMALL=1 shrinks every
// input for CI's smoke pass.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/blowfish.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookCSV.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookGAD.h"
#include "FWKCTVCommon/Common/CBlowFish.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "bench/common/bench_iconv.h"
#include "bench/common/bench_libcsv.h"
#include "bench/common/bench_paired.h"
#include "bench/common/bench_size.h"

namespace {

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
using GAD = comKorvalenNdLoomfieldScannerMRVAddressBookGAD;
using CSV = comKorvalenNdLoomfieldScannerMRVAddressBookCSV;

int manyEntries() { return bench::small_run() ? 5000 : 50000; }
int csvRows() { return bench::small_run() ? 2000 : 100000; }
constexpr std::size_t kCipherBytes = 100 * 1024;

// Entries with texts of every-day length, numbers 1..count, a limit raised to fit them.
Datas entries(int count) {
    Datas data;
    Facade().LSTKData_SetLimit_MyFax_inLimit(&data, static_cast<std::uint32_t>(count));
    for (int i = 1; i <= count; ++i) {
        auto r = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
        r->setNumber(i);
        r->setName("Recipient number " + std::to_string(i));
        r->setFaxNumber("0301-555-" + std::to_string(i));
        r->setCompany("Company of the recipient");
        r->setMemo("A note of some length about this recipient");
        data.myFaxAddrs().push_back(r);
    }
    return data;
}

const Datas& entriesOf(int count) {
    static const Datas small = entries(500);
    static const Datas many = entries(manyEntries());
    return count == 500 ? small : many;
}

const std::vector<std::uint8_t>& fileOf(int count) {
    static const auto encode = [](int n) {
        std::vector<std::uint8_t> out;
        GAD().writeGADWithRecordData_inHeader_isMyFax_outGADData(&entriesOf(n), kMRVGADHeader, true,
                                                                 &out);
        return out;
    };
    static const std::vector<std::uint8_t> small = encode(500);
    static const std::vector<std::uint8_t> many = encode(manyEntries());
    return count == 500 ? small : many;
}

// One read of the file into a new data set with its limit raised; freeing the records read is
// the caller's, after the timing.
double timedRead(int count, benchmark::State& state) {
    Datas data;
    Facade().LSTKData_SetLimit_MyFax_inLimit(&data, static_cast<std::uint32_t>(count));
    MRVGADBuffer in(fileOf(count));
    std::uint32_t status = 0;
    const double seconds = bench::cpuSeconds([&] {
        status = GAD().readGADToRecordData_outRecordDatas_inHeader_isMyFax_connectingDeviceInfo(
            in, &data, kMRVGADHeader, true, nullptr);
    });
    if (status != 0 || data.myFaxAddrs().size() != static_cast<std::size_t>(count))
        state.SkipWithError("entries lost");
    return seconds;
}

// The file's text units, without tags and numbers, as one UTF-16LE run.
std::vector<char> textUnits(int count) {
    std::vector<char> units;
    for (const auto& r : entriesOf(count).myFaxAddrs()) {
        for (const auto& text : {*r->name(), *r->faxNumber(), *r->company(), *r->memo()}) {
            for (const char c : text) units.insert(units.end(), {c, '\0'});
        }
    }
    return units;
}

void BM_PXDRead(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<char> units = textUnits(count);
    bench::IconvUTF16LEToUTF8 iconv(units);
    bench::PairedTimes times("ours", "iconv");
    for (auto _ : state) {
        const double ours = timedRead(count, state);
        times.add(state, ours, bench::cpuSeconds([&] { iconv.convert(); }));
    }
    times.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileOf(count).size()));
}
BENCHMARK(BM_PXDRead)->Arg(500)->Arg(manyEntries())->UseManualTime()->Unit(benchmark::kMillisecond);

// The many entries' read over one read of 500 (goal: at most 120, linear).
void BM_PXDReadScaling(benchmark::State& state) {
    constexpr int kFewReads = 20;
    bench::PairedTimes times("many", "few");
    for (auto _ : state) {
        const double many = timedRead(manyEntries(), state);
        double few = 0;
        for (int i = 0; i < kFewReads; ++i) few += timedRead(500, state);
        times.add(state, many, few / kFewReads);
    }
    times.report(state);
}
BENCHMARK(BM_PXDReadScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PXDWrite(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const Datas& data = entriesOf(count);
    std::size_t written = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        GAD().writeGADWithRecordData_inHeader_isMyFax_outGADData(&data, kMRVGADHeader, true, &out);
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_PXDWrite)->Arg(500)->Arg(manyEntries())->Unit(benchmark::kMillisecond);

void BM_IconvUTF16LEToUTF8(benchmark::State& state) {
    std::vector<char> units = textUnits(static_cast<int>(state.range(0)));
    bench::iconvUTF16LEToUTF8(state, units);
}
BENCHMARK(BM_IconvUTF16LEToUTF8)->Arg(500)->Arg(manyEntries())->Unit(benchmark::kMillisecond);

// --- CSV ---

// Fax rows with a quoted name, in a file removed when the process ends.
struct CSVFile {
    std::string path = "/tmp/addressbook_files_bench_" + std::to_string(::getpid()) + ".csv";
    CSVFile() {
        std::ofstream out(path, std::ios::binary);
        for (int i = 1; i <= csvRows(); ++i)
            out << i % 200 << ",\"Recipient, number " << i << "\",0301-555-" << i << "\r\n";
    }
    ~CSVFile() { ::unlink(path.c_str()); }
};

const std::string& csvPath() {
    static const CSVFile file;
    return file.path;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_CSVImport(benchmark::State& state) {
    const std::string& path = csvPath();
    bench::PairedTimes times("ours", "libcsv");
    for (auto _ : state) {
        CSV::List<CSV::Fax> out;
        std::uint32_t count = 0;
        std::uint8_t tooMany = 0;
        const double ours = bench::cpuSeconds([&] {
            CSV().fax_Import_outNumb_withLimit_tooManyRecord_outRecord(
                path, &count, static_cast<std::uint32_t>(csvRows()), &tooMany, &out);
        });
        if (count != static_cast<std::uint32_t>(csvRows())) state.SkipWithError("rows lost");
        // libcsv reads the same file and parses it into fields.
        std::size_t rows = 0;
        const double libcsv = bench::cpuSeconds([&] { rows = bench::libcsvRows(fileText(path)); });
        if (rows != static_cast<std::size_t>(csvRows())) state.SkipWithError("libcsv rows lost");
        times.add(state, ours, libcsv);
    }
    times.report(state);
    state.SetItemsProcessed(state.iterations() * csvRows());
}
BENCHMARK(BM_CSVImport)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CSVExport(benchmark::State& state) {
    CSV::List<CSV::Fax> records;
    std::uint32_t count = 0;
    std::uint8_t tooMany = 0;
    CSV().fax_Import_outNumb_withLimit_tooManyRecord_outRecord(
        csvPath(), &count, static_cast<std::uint32_t>(csvRows()), &tooMany, &records);
    const std::string out = csvPath() + ".out";
    for (auto _ : state) {
        if (CSV().fax_Export_withRecord(out, &records) != 0) state.SkipWithError("not written");
    }
    ::unlink(out.c_str());
    state.SetItemsProcessed(state.iterations() * csvRows());
}
BENCHMARK(BM_CSVExport)->Unit(benchmark::kMillisecond);

// libcsv reading the same file and parsing it into fields: the export's reference.
void BM_LibcsvParse(benchmark::State& state) {
    const std::string& path = csvPath();
    for (auto _ : state) {
        if (bench::libcsvRows(fileText(path)) != static_cast<std::size_t>(csvRows()))
            state.SkipWithError("rows lost");
    }
    state.SetItemsProcessed(state.iterations() * csvRows());
}
BENCHMARK(BM_LibcsvParse)->Unit(benchmark::kMillisecond);

// --- Blowfish ECB ---

const std::uint8_t kKey[] = {0x6f, 0x0b, 0x93, 0xc2, 0xd7, 0xe4, 0x15};

void BM_LstkEncode(benchmark::State& state) {
    std::vector<std::uint8_t> in(kCipherBytes, 0x5A), out(kCipherBytes);
    const Facade facade;
    for (auto _ : state) {
        facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(kKey, sizeof kKey, out.data(), in.data(),
                                                          kCipherBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCipherBytes));
}
BENCHMARK(BM_LstkEncode);

void BM_CBlowFishEncode(benchmark::State& state) {
    std::vector<std::uint8_t> in(kCipherBytes, 0x5A), out(kCipherBytes);
    for (auto _ : state) {
        CBlowFish cipher;
        cipher.Initialize(kKey, sizeof kKey);
        cipher.Encode(in.data(), out.data(), kCipherBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCipherBytes));
}
BENCHMARK(BM_CBlowFishEncode);

void BM_OpenSSLBlowfishECB(benchmark::State& state) {
    std::vector<std::uint8_t> in(kCipherBytes, 0x5A), out(kCipherBytes);
    for (auto _ : state) {
        BF_KEY schedule;
        BF_set_key(&schedule, sizeof kKey, kKey);
        for (std::size_t i = 0; i < kCipherBytes; i += 8)
            BF_ecb_encrypt(in.data() + i, out.data() + i, &schedule, BF_ENCRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCipherBytes));
}
BENCHMARK(BM_OpenSSLBlowfishECB);

}  // namespace

int main(int argc, char** argv) {
    // Each iteration frees tens of megabytes of records; glibc would hand those pages back to the
    // kernel and the next iteration would fault them in again. Keeping them measures the reader
    // on a warm heap, as a program that has run a while has one.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
