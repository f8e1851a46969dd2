// Row windows of kernel operations: the edge-replicating ring buffer over a chain's reader,
// beside a naive copy of all kh widened rows for every output row, at scan width. Reports
// rows per second; the naive run of the same window is the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/common/bench_size.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/framework/utility/public/kel_ringbuffer.h"

namespace {

using namespace kel;
using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

using bench::small_run;

// Two benchmarks hand out k row pointers for every page row, and touch reads one byte through each
// pointer. One pulls rows from a memory source through a reader into a ring, with one fill per
// output row; the other rebuilds its k rows with memcpy. Both take the same generated image from
// page and the same argument pairs, so their row rates can be set against each other.
constexpr std::uint64_t kWidth = 10200;
const std::uint64_t kHeight = small_run() ? 64 : 1024;

const std::vector<unsigned char>& page(std::uint64_t pb) {
    static std::vector<unsigned char> pages[4];
    std::vector<unsigned char>& p = pages[pb];
    // Filled on first use and kept for the whole process. pb is also the index into four slots, so
    // it must stay below 4; the registered runs use 1 and 3.
    if (p.empty()) {
        p.resize(kWidth * kHeight * pb);
        std::uint32_t s = 11;
        for (auto& b : p) {
            // Unsigned arithmetic wraps by design, and the fixed seed gives the same bytes in
            // every run. The top byte is taken because the low bits of such a generator repeat
            // quickly; the first byte is 1032213998 >> 24 = 61.
            s = s * 1664525u + 1013904223u;
            b = static_cast<unsigned char>(s >> 24);
        }
    }
    return p;
}

// Keeps the compiler from dropping the window: one byte of every row.
unsigned touch(unsigned char* const* rows, std::uint64_t kh, std::uint64_t at) {
    unsigned sum = 0;
    for (std::uint64_t i = 0; i < kh; ++i) {
        sum += rows[i][at];
    }
    return sum;
}

void BM_RingBuffer(benchmark::State& state) {
    const std::uint64_t k = static_cast<std::uint64_t>(state.range(0));
    const std::uint64_t pb = static_cast<std::uint64_t>(state.range(1));
    const std::vector<unsigned char>& image = page(pb);
    for (auto _ : state) {
        // The job, source, reader and ring are built anew in each iteration, so their setup and
        // teardown count in the measured time.
        Job job;
        KEL_Header header(job);
        header.width = kWidth;
        header.height = kHeight;
        header.bits = 8;
        header.channels = static_cast<std::uint16_t>(pb);
        header.color_type(pb == 1 ? KEL_ColorType::gray() : KEL_ColorType::s_rgb());
        KEL_ReadByteArray in(job);
        KEL_Engine* source = in.engine(header, image.data(), image.size(), nullptr);
        KEL_SrcBuffer* reader = source != nullptr ? source->src_buffer() : nullptr;
        // k / 2 is the same offset the naive run uses for its border: 1 for k = 3, 3 for k = 7. A
        // null source or reader ends up as a null ring, so one check below covers the three steps.
        KEL_RingBufferOutlineCopy* ring =
            reader != nullptr
                ? KEL_RingBufferOutlineCopy::create(job, reader, &header, {k, k, k / 2, k / 2})
                : nullptr;
        if (ring == nullptr) {
            state.SkipWithError("ring buffer not built");
            return;
        }
        unsigned sum = 0;
        for (std::uint64_t r = 0; r < kHeight; ++r) {
            // fill comes before rows() in every step, so the pointers are fetched again for each
            // output row.
            if (!ring->fill()) {
                state.SkipWithError("fill failed");
                return;
            }
            sum += touch(ring->rows(), k, r % ring->row_bytes());
        }
        benchmark::DoNotOptimize(sum);
        // The ring was created on the reader, so it goes first.
        ring->destroy();
        reader->destroy();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kHeight));
}

// Every output row copies its kh input rows again and widens each of them.
void BM_NaiveCopyWithBorder(benchmark::State& state) {
    const std::uint64_t k = static_cast<std::uint64_t>(state.range(0));
    const std::uint64_t pb = static_cast<std::uint64_t>(state.range(1));
    const std::vector<unsigned char>& image = page(pb);
    const std::uint64_t row = kWidth * pb;
    const std::uint64_t left = k / 2 * pb;
    // The border adds k - 1 pixels in total. For k = 7 and pb = 3 a row of 30600 bytes grows to
    // 30618, with 9 bytes on the left and 9 on the right.
    const std::uint64_t widened = (k - 1 + kWidth) * pb;
    std::vector<unsigned char> memory(widened * k);
    std::vector<unsigned char*> rows(k);
    for (std::uint64_t i = 0; i < k; ++i) {
        // memory is not resized after this, so the pointers stay valid through all iterations.
        rows[i] = memory.data() + i * widened;
    }
    for (auto _ : state) {
        unsigned sum = 0;
        for (std::uint64_t r = 0; r < kHeight; ++r) {
            for (std::uint64_t i = 0; i < k; ++i) {
                // Signed arithmetic, because r + i - k / 2 drops below zero at the top. For k = 7
                // and r = 0 the rows read are 0, 0, 0, 0, 1, 2, 3; at the bottom the last row
                // repeats likewise.
                const std::int64_t in = std::clamp<std::int64_t>(
                    static_cast<std::int64_t>(r + i) - static_cast<std::int64_t>(k / 2), 0,
                    static_cast<std::int64_t>(kHeight) - 1);
                unsigned char* out = rows[i];
                // The page row must be in place first: both border loops copy their pixel out of
                // it.
                std::memcpy(out + left, image.data() + static_cast<std::uint64_t>(in) * row, row);
                for (std::uint64_t at = 0; at < left; at += pb) {
                    std::memcpy(out + at, out + left, pb);
                }
                for (std::uint64_t at = left + row; at < widened; at += pb) {
                    std::memcpy(out + at, out + left + row - pb, pb);
                }
            }
            sum += touch(rows.data(), k, r % widened);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kHeight));
}

// {kernel size, bytes per pixel}
BENCHMARK(BM_RingBuffer)
    ->Args({3, 1})
    ->Args({7, 1})
    ->Args({3, 3})
    ->Args({7, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveCopyWithBorder)
    ->Args({3, 1})
    ->Args({7, 1})
    ->Args({3, 3})
    ->Args({7, 3})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
