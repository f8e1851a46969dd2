#pragma once

#include <cstdint>

// The double members' sums over a chunk of samples whose window rows are already in double:
// sum t adds rows[j x span + i x step + t] x k[j x kw + i] for the kernel rows j and columns i
// in this order to 0.0 (acc holds zeros on entry), one product and one addition per term, as
// the engines' arithmetic has it.
namespace kel::convolution_rows {

using SumTaps = void (*)(double* acc, const double* rows, const double* k, std::uint64_t kw,
                         std::uint64_t kh, std::uint64_t step, std::uint64_t span,
                         std::uint64_t n);

// The fastest loop on this processor.
SumTaps best_sum_taps();

// Every loop of this build, for the tests: SSE2, and AVX2 when the processor has it (null
// otherwise).
struct SumLoops {
    SumTaps sse2;
    SumTaps avx2;
};
SumLoops sum_loops();

}  // namespace kel::convolution_rows
