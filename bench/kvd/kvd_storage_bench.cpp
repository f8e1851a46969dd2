/*
 * Times two ways of getting the same block of pseudo-random bytes into a file under /dev/shm:
 * through a KVD storage, and as one write to a plain file output storage. Both loops build a new
 * job and storage per iteration, so creation and destroy() count in the time. The byte totals they
 * report yield the rates that the summary looks up by name, so the names registered and those
 * looked up must agree.
 */
#include "bench/kvd/kvd_storage_bench.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_size.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorageimpl.h"
#include "kel/src/qvextension/kvd/testing/kel_kvdpagefeeder.h"

namespace kvd_bench {

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

std::vector<std::uint8_t>& page() {
    static std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(bench::small_run() ? 1u << 20 : 20u << 20);
        std::uint32_t s = 12345;
        for (auto& v : b) {
            // A linear congruential step modulo 2^32 with a fixed seed, so each run sees the same
            // bytes. The top byte is kept because the low bits of such a generator repeat quickly;
            // the first s is 87628868, which gives the byte 5.
            s = s * 1664525u + 1013904223u;
            v = static_cast<std::uint8_t>(s >> 24);
        }
        return b;
    }();
    return bytes;
}

// The process id keeps concurrent runs apart. Both benchmarks use this path in turn, and each
// unlinks it after its loop.
std::string out_path() { return "/dev/shm/kvd_bench_" + std::to_string(::getpid()) + ".kvd"; }

void bm_storage(benchmark::State& state) {
    const std::string path = out_path();
    for (auto _ : state) {
        Job job;
        kel::KEL_Header header(job);
        header.width = 4000;
        header.height = 3000;
        header.bits = 8;
        header.channels = 3;
        header.encode_type(kel::KEL_EncodeType::jpeg());
        kel::KEL_WriteKVDStorage* storage = kel::KEL_WriteKVDStorage::create(job, path.c_str());
        // The order matters: the null test guards the cast, and destroy() runs only after a
        // successful feed, with its own result counted too.
        const bool ok =
            storage != nullptr &&
            kel::testing::feed_kvd_page(*static_cast<kel::KEL_WriteKVDStorageImpl*>(storage),
                                        header, kel::KEL_WriteKVDOption(), page()) &&
            storage->destroy();
        if (!ok) state.SkipWithError("the storage failed");
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}

void bm_single_write(benchmark::State& state) {
    const std::string path = out_path();
    for (auto _ : state) {
        Job job;
        kel::KEL_FileOutputStorage* out = kel::KEL_FileOutputStorage::create(job, path.c_str());
        const long n = static_cast<long>(page().size());
        // A short count is a failure just like a refused one.
        if (out == nullptr || out->write(page().data(), n) != n || !out->destroy()) {
            state.SkipWithError("the write failed");
        }
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}

}  // namespace

void register_storage_benchmarks() {
    benchmark::RegisterBenchmark("kvd/storage/unannounced_page", bm_storage)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("kvd/storage/single_write", bm_single_write)
        ->Unit(benchmark::kMillisecond);
}

void print_storage_summary(const std::map<std::string, double>& rates) {
    // Matches by prefix, since the benchmark library may append suffixes to a registered name; 0
    // means no such run.
    const auto rate = [&](const std::string& name) {
        for (const auto& [k, v] : rates) {
            if (k.rfind(name, 0) == 0) return v;
        }
        return 0.0;
    };
    const double storage = rate("kvd/storage/unannounced_page");
    const double write = rate("kvd/storage/single_write");
    if (storage > 0 && write > 0) {
        // Time is the inverse of rate for equal bytes, hence the swapped operands: 500 MB/s for
        // the storage against 1000 for the write prints 2.00.
        std::printf("storage time / single write time (%zu bytes): %.2f\n", page().size(),
                    write / storage);
    }
}

}  // namespace kvd_bench
