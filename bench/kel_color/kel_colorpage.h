#pragma once

// Bench only: the A4 300 dpi test page of the colour benchmarks and the chain that runs it:
// memory source -> what the benchmark appends -> memory sink.

#include <cstdint>
#include <vector>

#include "bench/common/bench_size.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace bench {

struct Page {
    int width;
    int height;
    int bits;
    int channels;
    std::vector<unsigned char> samples;
    std::size_t bytes() const { return std::size_t(width) * height * channels * bits / 8; }
};

inline Page make_page(int bits, int channels) {
    const int scale = small_run() ? 10 : 1;
    Page page{2480 / scale, 3508 / scale, bits, channels, {}};
    page.samples.resize(page.bytes());
    std::uint32_t s = 26;
    for (std::size_t i = 0; i < page.samples.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        // A smooth ramp with noise, like a scanned page.
        page.samples[i] = static_cast<unsigned char>(((i / channels) % 251) + (s >> 29));
    }
    return page;
}

// page labelled color through append(job, source) into out; false when the chain could not be
// built.
template <class Job, class Append>
bool run_chain(const Page& page, const kel::KEL_ColorType* color, std::vector<unsigned char>& out,
               Append&& append) {
    using namespace kel;
    Job job;
    KEL_Header header(job);
    header.width = page.width;
    header.height = page.height;
    header.bits = static_cast<std::uint16_t>(page.bits);
    header.channels = static_cast<std::uint16_t>(page.channels);
    header.color_type(color);
    KEL_Engine* last =
        KEL_ReadMemory(job).engine(header, page.samples.data(), page.bytes(), nullptr, {}, nullptr);
    last = last != nullptr ? append(job, last) : nullptr;
    KEL_Engine* sink = last != nullptr ? KEL_WriteMemory(job).engine(last, out.data(), out.size(),
                                                                     nullptr, {}, nullptr)
                                       : nullptr;
    if (sink == nullptr) {
        return false;
    }
    while (sink->execute()) {
    }
    sink->destroy();
    return true;
}

}  // namespace bench
