// The KVD bulk-data compressor's measuring pass (no output) and writing pass (1024-byte blocks
// handed to a sink, pausing after each) beside zlib's deflate at level 6, on text, an 8-bit
// bitmap, 24-bit scan rows and random bytes. Ends with a table of speeds and sizes. Then the
// KVD write operation on an A4 JPEG page with and without its thumbnail.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_ratereporter.h"
#include "bench/common/bench_size.h"
#include "bench/common/bench_zlib.h"
#include "bench/kvd/kvd_storage_bench.h"
#include "bench/kvd/kvd_write_bench.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

using bench::small_run;

// The benchmarks hold a pointer to an Input and leave their output sizes in it; the reporter reads
// them after the run. A size stays 0 if its benchmark was filtered out.
struct Input {
    std::string name;
    Bytes data;
    std::size_t measured = 0, written = 0, zlib = 0;
};
// Owning each Input through a pointer keeps its address fixed when the vector grows. The entries
// must stay until the last benchmark has run.
std::vector<std::unique_ptr<Input>> g_inputs;

// Advances the caller's state, wrapping at 32 bits, and returns a value from 0 to 65535. The
// generators below start from fixed seeds, so each input is the same in every run and sizes can be
// compared.
std::uint32_t lcg(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 16;  // the high bits: the low ones of an LCG repeat soon
}

Bytes text(std::size_t n) {
    static const char* const words[] = {"the ",      "scanned ", "page ",    "of ",
                                        "document ", "tree ",    "colour ",  "thumbnail ",
                                        "and ",      "KVD ",     "object\n", "resolution ",
                                        "300 ",      "dpi ",     "A4, ",     "letter. "};
    Bytes out;
    std::uint32_t s = 3;
    while (out.size() < n) {
        // The 16 has to match the number of words in the table.
        const char* w = words[lcg(s) % 16];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    // The loop stops at or just past n, so the last word may be cut.
    out.resize(n);
    return out;
}

// An 8-bit palette bitmap: flat areas, bars and glyph-like strokes, rows padded to 4 bytes.
Bytes bitmap8(std::size_t n) {
    // 1022 pixels are padded to the next multiple of 4, so every row ends in two zero bytes.
    const std::size_t width = 1022, stride = 1024;
    Bytes out;
    std::uint32_t s = 11;
    for (std::size_t y = 0; out.size() < n; ++y) {
        for (std::size_t x = 0; x < stride; ++x) {
            // Each area is 128 pixels wide and 64 rows high: pixel 300 of row 130 gets 2 * 16 + 2
            // = 34. At 1 MiB there are 1024 rows, so the highest value is 15 * 16 + 7 = 247 and
            // nothing wraps.
            std::uint8_t v = x >= width ? 0 : static_cast<std::uint8_t>((y / 64) * 16 + x / 128);
            // About three of four pixels on a bar turn to 255, which leaves the edges ragged. The
            // random number is drawn only for pixels on a bar, so changing the pattern also
            // changes the sequence.
            if (x < width && (x / 9 + y / 13) % 7 == 0 && lcg(s) % 4 != 0) v = 255;
            out.push_back(v);
        }
    }
    out.resize(n);
    return out;
}

// 24-bit scan rows: smooth colour with sensor noise.
Bytes rows24(std::size_t n) {
    const std::size_t width = 2480;
    Bytes out;
    std::uint32_t s = 17;
    for (std::size_t y = 0; out.size() < n; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // The wave stays between 38 and 218, and the noise adds -2 to 2, so the result
                // fits a byte without clamping. Adding c shifts the three channels against each
                // other.
                const double v = 128 + 90 * std::sin(x / 300.0 + c) * std::cos(y / 200.0);
                out.push_back(static_cast<std::uint8_t>(v + static_cast<int>(lcg(s) % 5) - 2));
            }
        }
    }
    out.resize(n);
    return out;
}

Bytes random_bytes(std::size_t n) {
    Bytes out(n);
    std::uint32_t s = 99;
    for (auto& b : out) b = static_cast<std::uint8_t>(lcg(s));
    return out;
}

// used is the fill mark, while the size of bytes is only the room available. calls lets run_stream
// tell a pause from a standstill.
struct Sink {
    Bytes bytes;
    std::size_t used = 0;
    long calls = 0;
};

// The encoder's output callback; context must be the Sink that was given to startEncoder.
// Returning the full size tells the encoder that the whole block was taken.
long take(void* context, const void* data, unsigned long size) {
    auto& sink = *static_cast<Sink*>(context);
    if (sink.used + size > sink.bytes.size()) sink.bytes.resize(sink.used + size);
    std::memcpy(sink.bytes.data() + sink.used, data, size);
    sink.used += size;
    ++sink.calls;
    return static_cast<long>(size);
}

// One stream as the writer runs it: after a pause the rest is offered again.
std::int64_t run_stream(kvdlib::KvdWRQEncodePublic& encoder, const Bytes& data, Sink* sink) {
    // A null callback selects the measuring pass, which only counts the output.
    encoder.startEncoder(sink != nullptr ? take : nullptr, sink);
    std::size_t done = 0;
    while (done < data.size()) {
        // Only the change in calls during one encodeBuffer matters, so the count is never reset
        // between streams.
        const long before = sink != nullptr ? sink->calls : 0;
        const long taken = encoder.encodeBuffer(data.data() + done, data.size() - done);
        if (taken < 0) return -1;
        // The encoder may take less than it was offered, so done moves on by what it took. If it
        // took nothing but called the sink, that was a pause, and the same rest is offered again.
        if (taken > 0) {
            done += static_cast<std::size_t>(taken);
        } else if (sink == nullptr || sink->calls == before) {
            // Nothing was taken and the sink wasn't called, so another try would not get further;
            // this ends the loop instead of repeating it forever.
            done = data.size();
        }
    }
    // Finishing can pause as well, so it is repeated while the result is positive; zero or a
    // negative value ends it.
    while (encoder.endEncoder() > 0) {
    }
    return encoder.getCount();
}

void bm_kvd(benchmark::State& state, Input* in, bool writing) {
    Job job;
    kvdlib::KVD_KELAllocator allocator(job);
    // One encoder serves all iterations, and startEncoder begins each stream, so its
    // initialization stays outside the measured time.
    kvdlib::KvdWRQEncodePublic encoder(allocator);
    if (encoder.initialize() != 0) {
        state.SkipWithError("initialize failed");
        return;
    }
    Sink sink;
    // Leaves room for output somewhat larger than the input, so that take need not grow the buffer
    // during the timing: 1 MiB of input gets 1,048,576 + 131,072 + 4096 = 1,183,744 bytes.
    sink.bytes.resize(in->data.size() + in->data.size() / 8 + 4096);
    std::int64_t count = 0;
    for (auto _ : state) {
        sink.used = 0;
        count = run_stream(encoder, in->data, writing ? &sink : nullptr);
        benchmark::DoNotOptimize(sink.bytes.data());
    }
    if (count < 0) state.SkipWithError("compression failed");
    (writing ? in->written : in->measured) = static_cast<std::size_t>(count);
    // Speeds count input bytes, so they can be compared with deflate however well each compresses.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->data.size()));
    state.counters["out_bytes"] = static_cast<double>(count);
}

void bm_measure(benchmark::State& state, Input* in) { bm_kvd(state, in, false); }
void bm_write(benchmark::State& state, Input* in) { bm_kvd(state, in, true); }

void bm_deflate6(benchmark::State& state, Input* in) {
    in->zlib = bench::zlib_compress2(state, in->data, 6);
}

class RatioReporter : public bench::RateReporter {
public:
    // bytes_per_second is the counter that SetBytesProcessed fills; dividing by 1e6 gives the MB/s
    // of the table.
    RatioReporter() : RateReporter("bytes_per_second", 1e6) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.real_accumulated_time <= 0 || !stands_for_run(r)) continue;
            // The accumulated time covers all iterations of the run, so it is divided to give the
            // seconds for one.
            kvd_bench::note_write_time(r.benchmark_name(),
                                       r.real_accumulated_time / static_cast<double>(r.iterations));
        }
        RateReporter::ReportRuns(runs);
    }
    // The library calls this after the last benchmark, when the rates and sizes have been
    // collected.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %11s %11s %11s %7s %7s %10s %10s %8s %8s\n", "input", "measure MB/s",
                    "write MB/s", "zlib6 MB/s", "m/z", "w/z", "kvd bytes", "zlib bytes", "kvd %",
                    "zlib %");
        for (const auto& in : g_inputs) {
            // The names must match those registered in main, or the lookup finds no rate.
            const double m = rate("kvd/measure/" + in->name), w = rate("kvd/write/" + in->name),
                         z = rate("kvd/deflate6/" + in->name);
            const double size = static_cast<double>(in->data.size());
            // The guards on z avoid a division by zero if the deflate row has no rate. The
            // percentages relate output to input: 262,144 bytes from 1 MiB print as 25.00.
            std::printf("%-8s %11.1f %11.1f %11.1f %7.2f %7.2f %10zu %10zu %8.2f %8.2f\n",
                        in->name.c_str(), m, w, z, z > 0 ? m / z : 0.0, z > 0 ? w / z : 0.0,
                        in->written, in->zlib, 100.0 * static_cast<double>(in->written) / size,
                        100.0 * static_cast<double>(in->zlib) / size);
        }
        const double t = rate("kvd/measure/text"), r = rate("kvd/measure/random");
        // For inputs of equal size, time is the inverse of speed, so the quotient is turned round:
        // text at 100 MB/s and random at 50 print 2.00, meaning that random bytes take twice as
        // long.
        if (t > 0 && r > 0) std::printf("random time / text time: %.2f\n", t / r);
        kvd_bench::print_storage_summary(rates());
        kvd_bench::print_write_summary();
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Comes first so that a process started as a child does only its own task and exits before any
    // input is made or benchmark registered.
    if (kvd_bench::run_write_child(argc, argv)) return 0;
    const std::size_t n = small_run() ? 64u << 10 : 1u << 20;
    g_inputs.push_back(std::make_unique<Input>(Input{"text", text(n)}));
    g_inputs.push_back(std::make_unique<Input>(Input{"bitmap8", bitmap8(n)}));
    g_inputs.push_back(std::make_unique<Input>(Input{"rows24", rows24(n)}));
    g_inputs.push_back(std::make_unique<Input>(Input{"random", random_bytes(n)}));
    for (const auto& in : g_inputs) {
        benchmark::RegisterBenchmark(("kvd/measure/" + in->name).c_str(), bm_measure, in.get())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("kvd/write/" + in->name).c_str(), bm_write, in.get())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("kvd/deflate6/" + in->name).c_str(), bm_deflate6, in.get())
            ->Unit(benchmark::kMillisecond);
    }
    kvd_bench::register_storage_benchmarks();
    kvd_bench::register_write_benchmarks();
    // Registration only stores the rows, so the flags can be parsed after it, but this must come
    // before the run for a filter to take effect.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
