#pragma once

// Bench only: iconv(3) turning UTF-16LE text into UTF-8, the reference of the PC-fax file
// readers of both address-book libraries.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <vector>

namespace bench {

// One conversion descriptor and output buffer, for converting the same units again and again.
class IconvUTF16LEToUTF8 {
public:
    explicit IconvUTF16LEToUTF8(std::vector<char>& units)
        : units_(units), out_(units.size() * 2), cd_(iconv_open("UTF-8", "UTF-16LE")) {}
    ~IconvUTF16LEToUTF8() { iconv_close(cd_); }
    IconvUTF16LEToUTF8(const IconvUTF16LEToUTF8&) = delete;
    IconvUTF16LEToUTF8& operator=(const IconvUTF16LEToUTF8&) = delete;

    // Converts all of the units once.
    void convert() {
        char* in = units_.data();
        std::size_t inLeft = units_.size();
        char* to = out_.data();
        std::size_t outLeft = out_.size();
        benchmark::DoNotOptimize(iconv(cd_, &in, &inLeft, &to, &outLeft));
        benchmark::DoNotOptimize(out_.data());
    }

private:
    std::vector<char>& units_;
    std::vector<char> out_;
    iconv_t cd_;
};

// Converts all of `units` once per iteration; bytes processed are the UTF-16LE bytes.
inline void iconvUTF16LEToUTF8(benchmark::State& state, std::vector<char>& units) {
    IconvUTF16LEToUTF8 converter(units);
    for (auto _ : state) converter.convert();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units.size()));
}

}  // namespace bench
