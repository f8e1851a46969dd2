#pragma once

// Bench only: iconv(3) turning UTF-16LE text into UTF-8, the reference of the PC-fax file
// readers of both address-book libraries.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <vector>

namespace bench {

// Converts all of `units` once per iteration; bytes processed are the UTF-16LE bytes.
inline void iconvUTF16LEToUTF8(benchmark::State& state, std::vector<char>& units) {
    std::vector<char> out(units.size() * 2);
    const iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        char* in = units.data();
        std::size_t inLeft = units.size();
        char* to = out.data();
        std::size_t outLeft = out.size();
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &to, &outLeft));
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units.size()));
}

}  // namespace bench
