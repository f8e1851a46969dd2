// Byte-by-byte and 4 KiB reads and writes of a file on tmpfs through the buffered storages,
// beside getc_unlocked/putc_unlocked and fread/fwrite on a FILE* with the same buffer size,
// in the same run. Ends with a table of the speed ratios (ours over stdio).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/bench_ratereporter.h"
#include "bench/common/bench_size.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/io/public/kel_bufferedinput.h"
#include "kel/src/framework/io/public/kel_bufferedoutput.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;
using ReadBuffer = kel::KEL_InputStorageBuffer<kel::KEL_InputStorage>;
using WriteBuffer = kel::KEL_OutputStorageBuffer<kel::KEL_OutputStorage>;

constexpr long kBufferSize = 64 * 1024;  // ours and stdio's alike
// Sixteen pieces fill one buffer of kBufferSize. Both values of g_size are whole multiples of a
// piece (4 MiB is 1024 pieces), so the write loops, which step by kPiece, stop exactly at g_size.
constexpr long kPiece = 4096;

// Set in main before any benchmark runs; the benchmark functions read these globals because they
// take nothing but the state.
std::string g_in;
std::string g_out;
long long g_size = 0;

using bench::small_run;

// Repeats one 1 MiB block until g_size is reached. The size has to be a multiple of 1 MiB, or the
// last block would make the file longer than the byte count that done() reports.
void make_input() {
    std::vector<unsigned char> chunk(1 << 20);
    unsigned s = 12345;
    for (auto& b : chunk) {
        // Unsigned arithmetic wraps modulo 2^32, which is what this generator relies on. The top
        // byte is taken because the low bits of such a generator repeat after short periods; the
        // fixed seed gives the same file in every run.
        s = s * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(s >> 24);
    }
    std::FILE* f = std::fopen(g_in.c_str(), "wb");
    for (long long done = 0; done < g_size; done += static_cast<long long>(chunk.size())) {
        std::fwrite(chunk.data(), 1, chunk.size(), f);
    }
    std::fclose(f);
}

std::FILE* open_stdio(const std::string& path, const char* mode) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (f != nullptr) {
        std::setvbuf(f, nullptr, _IOFBF, kBufferSize);
    }
    return f;
}

// Using the sum keeps the compiler from dropping the read loops as dead code; the writers have
// none and pass 0. The byte count assumes that each iteration went through the whole file, and it
// yields the bytes_per_second figure that RatioReporter looks up.
void done(benchmark::State& state, unsigned long sum) {
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * g_size);
}

void get_stdio(benchmark::State& state) {
    unsigned long sum = 0;
    for (auto _ : state) {
        std::FILE* f = open_stdio(g_in, "rb");
        // c has to be an int: a data byte 0xFF arrives as 255 and stays distinct from EOF, which a
        // char could not guarantee.
        for (int c; (c = getc_unlocked(f)) != EOF;) {
            sum += static_cast<unsigned>(c);
        }
        std::fclose(f);
    }
    done(state, sum);
}

// The buffer's own type: get() is final, so it is inlined.
void get_kel(benchmark::State& state) {
    unsigned long sum = 0;
    for (auto _ : state) {
        // A fresh job per iteration puts its setup and teardown inside the measured time, along
        // with opening and closing the file.
        Job job;
        auto* file = kel::KEL_FileInputStorage::create(job, g_in.c_str());
        ReadBuffer* in = ReadBuffer::create(job, file, kBufferSize);
        for (int c; (c = in->get()) != -1;) {
            sum += static_cast<unsigned>(c);
        }
        // Teardown runs in reverse order of creation: the buffer was built over the file, so it
        // goes first.
        in->destroy();
        file->destroy();
    }
    done(state, sum);
}

// Through the storage interface, as a caller that only knows KEL_InputStorage.
void get_kel_virtual(benchmark::State& state) {
    unsigned long sum = 0;
    for (auto _ : state) {
        Job job;
        auto* file = kel::KEL_FileInputStorage::create(job, g_in.c_str());
        kel::KEL_InputStorage* in = ReadBuffer::create(job, file, kBufferSize);
        // Hides from the optimizer which object the pointer refers to. Without it the compiler
        // could see that this is a ReadBuffer, call get() directly and measure the same thing as
        // get_kel.
        benchmark::DoNotOptimize(in);
        for (int c; (c = in->get()) != -1;) {
            sum += static_cast<unsigned>(c);
        }
        in->destroy();
        file->destroy();
    }
    done(state, sum);
}

void read_stdio(benchmark::State& state) {
    std::vector<unsigned char> piece(kPiece);
    unsigned long sum = 0;
    for (auto _ : state) {
        std::FILE* f = open_stdio(g_in, "rb");
        while (std::fread(piece.data(), 1, kPiece, f) > 0) {
            // One byte per piece is enough to use the data; summing all 4096 would add a loop that
            // hides the cost of the read itself.
            sum += piece[0];
        }
        std::fclose(f);
    }
    done(state, sum);
}

void read_kel(benchmark::State& state) {
    std::vector<unsigned char> piece(kPiece);
    unsigned long sum = 0;
    for (auto _ : state) {
        Job job;
        auto* file = kel::KEL_FileInputStorage::create(job, g_in.c_str());
        ReadBuffer* in = ReadBuffer::create(job, file, kBufferSize);
        // Ends on 0 and on negative results alike, and a short last piece is still counted.
        while (in->read(piece.data(), kPiece) > 0) {
            sum += piece[0];
        }
        in->destroy();
        file->destroy();
    }
    done(state, sum);
}

void put_stdio(benchmark::State& state) {
    for (auto _ : state) {
        std::FILE* f = open_stdio(g_out, "wb");
        for (long long i = 0; i < g_size; ++i) {
            // The mask makes the bytes run 0 to 255 and start over, so byte 256 of the file is 0
            // again.
            putc_unlocked(static_cast<int>(i & 0xFF), f);
        }
        // Closing writes out what is still buffered, so it belongs inside the measured loop.
        std::fclose(f);
    }
    done(state, 0);
}

void put_kel(benchmark::State& state) {
    for (auto _ : state) {
        Job job;
        auto* file = kel::KEL_FileOutputStorage::create(job, g_out.c_str());
        WriteBuffer* out = WriteBuffer::create(job, file, kBufferSize);
        for (long long i = 0; i < g_size; ++i) {
            out->put(static_cast<unsigned char>(i & 0xFF));
        }
        out->destroy();
        file->destroy();
    }
    done(state, 0);
}

void write_stdio(benchmark::State& state) {
    std::vector<unsigned char> piece(kPiece, 0x5A);
    for (auto _ : state) {
        std::FILE* f = open_stdio(g_out, "wb");
        for (long long i = 0; i < g_size; i += kPiece) {
            std::fwrite(piece.data(), 1, kPiece, f);
        }
        std::fclose(f);
    }
    done(state, 0);
}

void write_kel(benchmark::State& state) {
    std::vector<unsigned char> piece(kPiece, 0x5A);
    for (auto _ : state) {
        Job job;
        auto* file = kel::KEL_FileOutputStorage::create(job, g_out.c_str());
        WriteBuffer* out = WriteBuffer::create(job, file, kBufferSize);
        for (long long i = 0; i < g_size; i += kPiece) {
            out->write(piece.data(), kPiece);
        }
        out->destroy();
        file->destroy();
    }
    done(state, 0);
}

// Console output plus a closing table of ours over stdio.
class RatioReporter : public bench::RateReporter {
public:
    RatioReporter() : RateReporter("bytes_per_second", 1e6) {}
    // Prints after the normal report, once the rates of the finished runs are known. The names
    // given to row() must match those in main's table; a name that is not found shows up as rate
    // 0.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %12s %12s %8s\n", "access", "ours MB/s", "stdio MB/s", "ratio");
        row("get (buffer type)", "get/kel", "get/stdio");
        row("get (storage interface)", "get/kel_virtual", "get/stdio");
        row("read 4 KiB", "read/kel", "read/stdio");
        row("put", "put/kel", "put/stdio");
        row("write 4 KiB", "write/kel", "write/stdio");
    }

private:
    void row(const char* label, const std::string& ours, const std::string& theirs) {
        const double a = rate(ours);
        const double b = rate(theirs);
        // With 3000 against 2000 the ratio is 1.50. A stdio run that was filtered out has rate 0,
        // and the ratio is then printed as 0.00 instead of dividing by zero.
        std::printf("%-26s %12.1f %12.1f %8.2f\n", label, a, b, b > 0 ? a / b : 0.0);
    }
    // The rate of the run of that name or of a run of it with arguments (name/...).
    double rate(const std::string& name) const {
        // A plain prefix test would let "get/kel" pick up "get/kel_virtual"; there the character
        // after the prefix is '_', so it is rejected, while "get/kel/8" would match. The size
        // comparison comes first so that the index stays inside the string.
        for (const auto& [k, v] : rates())
            if (k.rfind(name, 0) == 0 && (k.size() == name.size() || k[name.size()] == '/'))
                return v;
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Memory-backed /dev/shm keeps the disk out of the figures; /tmp is the fallback where it is
    // not writable. The process id in the names keeps parallel runs apart.
    const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_in = dir + "/kel_io_bench_" + std::to_string(getpid()) + ".in";
    g_out = dir + "/kel_io_bench_" + std::to_string(getpid()) + ".out";
    g_size = small_run() ? (4LL << 20) : (256LL << 20);
    // Needs g_in and g_size, so it has to follow their assignments.
    make_input();

    struct Entry {
        const char* name;
        void (*fn)(benchmark::State&);
    } entries[] = {
        {"get/stdio", get_stdio},
        {"get/kel", get_kel},
        {"get/kel_virtual", get_kel_virtual},
        {"read/stdio", read_stdio},
        {"read/kel", read_kel},
        {"put/stdio", put_stdio},
        {"put/kel", put_kel},
        {"write/stdio", write_stdio},
        {"write/kel", write_kel},
    };
    for (const Entry& e : entries) {
        benchmark::RegisterBenchmark(e.name, e.fn)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::remove(g_in.c_str());
    std::remove(g_out.c_str());
    return 0;
}
