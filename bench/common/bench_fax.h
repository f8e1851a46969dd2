#pragma once

// Bench only: bilevel pages as libtiff's fax codec writes them (one strip a page), the
// reference of the CCITT benchmarks, and the registration of a page's rows.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench/common/bench_tiffmemory.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"

namespace bench {

// libtiff's G3 with EOLs (T4Options 0), or G4, one strip for the page.
inline void libtiff_fax(const qvccitt_testing::BitPage& page, bool g4, MemoryFile& file) {
    file.bytes.clear();
    TIFF* tiff = file.open("w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.height);
    if (g4) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, 0);
    }
    TIFFWriteEncodedStrip(tiff, 0, const_cast<std::uint8_t*>(page.rows.data()),
                          static_cast<tmsize_t>(page.rows.size()));
    TIFFClose(tiff);
}

// The coded bytes of the file's first strip.
inline std::vector<std::uint8_t> raw_strip(MemoryFile& file) {
    TIFF* tiff = file.open("r");
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)));
    TIFFReadRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tiff);
    return strip;
}

template <class Subject>
using FaxRow = std::pair<const char*, void (*)(benchmark::State&, Subject&)>;

// Registers base + name for each row over subject, in milliseconds; once each in the small run.
template <class Subject, std::size_t N>
void register_fax_rows(const std::string& base, const FaxRow<Subject> (&rows)[N],
                       Subject* subject) {
    for (const auto& [name, function] : rows) {
        auto* b = benchmark::RegisterBenchmark(
            (base + name).c_str(),
            [subject, f = function](benchmark::State& st) { f(st, *subject); });
        b->Unit(benchmark::kMillisecond);
        if (small_run()) {
            b->Iterations(1);  // CI: each once, so that nothing rots
        }
    }
}

}  // namespace bench
