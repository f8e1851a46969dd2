#pragma once

// Bench only: zlib's compress2 as the reference of a compressor.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// compress2 of data at level once an iteration; the size of what it gave.
inline std::size_t zlib_compress2(benchmark::State& state, const std::vector<std::uint8_t>& data,
                                  int level) {
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(data.size())));
    std::size_t produced = 0;
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
        produced = size;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["out_bytes"] = static_cast<double>(produced);
    return produced;
}

}  // namespace bench
