#pragma once

// Bench only: a memory-to-memory chain of the image library in a peak-counting job; the sink
// hands its full chunks back to the same scratch memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace bench {

struct ScratchSink {
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(1 << 16);

    static bool call(void* p) {
        auto* info = static_cast<kel::KEL_WriteMemoryCallbackInfo*>(p);
        auto* self = static_cast<ScratchSink*>(info->user_data);
        info->data = self->chunk.data();
        info->size = self->chunk.size();
        return true;
    }
};

// Runs last (nothing when nullptr) into the sink to its end; the number of bytes it gave out.
inline unsigned long drain_to_scratch(kel::KEL_Manager& job, kel::KEL_Engine* last,
                                      ScratchSink& sink) {
    unsigned long written = 0;
    kel::KEL_WriteMemory write(job);
    kel::KEL_Engine* end =
        last == nullptr ? nullptr
                        : write.engine(last, nullptr, 0, &written, &ScratchSink::call, &sink);
    while (end != nullptr && end->execute()) {
    }
    return written;
}

// Runs last (nothing when nullptr) into out through a memory sink to its end; written is what it
// gave. False when nothing ran or an error was recorded.
inline bool drain_into(kel::KEL_Manager& job, kel::KEL_Engine* last, std::vector<std::uint8_t>& out,
                       unsigned long& written) {
    kel::KEL_Engine* sink =
        last == nullptr ? nullptr
                        : kel::KEL_WriteMemory(job).engine(last, out.data(), out.size(), &written,
                                                           kel::KEL_CallbackFunction(), nullptr);
    if (sink == nullptr) {
        return false;
    }
    while (sink->execute()) {
    }
    return (job.status().ext_code() & kel::KEL_ERROR) == 0;
}

// Runs last (built by append over a source of input described by describe) into the sink;
// the number of bytes the chain gave out, or 0 when it failed.
template <class Describe, class Append>
std::uint64_t run_chain(const std::vector<std::uint8_t>& input, Describe describe, Append append,
                        ScratchSink& sink) {
    Job job;
    kel::KEL_Header header(job);
    describe(header);
    kel::KEL_Engine* last =
        kel::KEL_ReadByteArray(job).engine(header, input.data(), input.size(), nullptr);
    if (last != nullptr) {
        last = append(job, last);
    }
    if (last == nullptr) {
        return 0;
    }
    const unsigned long written = drain_to_scratch(job, last, sink);
    const bool failed = (job.status().ext_code() & 0x80000000u) != 0;
    return failed ? 0 : written;
}

// The chain's peak memory over the timed runs, then over one run of a tenth of the page.
template <class Run>
void report_peaks(benchmark::State& state, const Run& tenth) {
    state.counters["peak_kB"] = static_cast<double>(Held::peak) / 1024.0;
    Held::peak = Held::bytes;
    tenth();
    state.counters["tenth_peak_kB"] = static_cast<double>(Held::peak) / 1024.0;
}

}  // namespace bench
