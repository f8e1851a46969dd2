/*
 * Turns a convolution kernel into small integer numerators over a shared power of two, and applies
 * such a kernel to rows of 8-bit samples. integer_numerators() finds the form or refuses the
 * kernel, pair_taps() packs the non-zero taps two by two, and a row loop sums those pairs and
 * hands each sum to Limit. best_row() picks the loop, falling back to the scalar one here when
 * there is no vector loop.
 */
#include "kel/src/core/filter/source/kel_convolutionintegerrows.h"

#include <cmath>
#include <limits>

#include "kel/src/core/filter/source/kel_convolutionintegerlimit.h"

namespace kel::convolution_rows {

namespace {

constexpr unsigned largest_shift = 24;
// The range is symmetric: -32768 is refused although 16 bits could hold it.
constexpr long largest_numerator = std::numeric_limits<std::int16_t>::max();

// Every 8-bit sum, and the rounding half added to it, within 32 bits.
bool sums_fit(const std::int16_t* numerators, std::uint64_t n, unsigned shift) {
    constexpr std::uint64_t limit = std::numeric_limits<std::int32_t>::max();
    std::uint64_t magnitude = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        magnitude += static_cast<std::uint64_t>(std::abs(numerators[i]));
        // Tested at each step, which also keeps the 64-bit total from wrapping. 257 numerators of
        // 32767 still pass, as 8421119 x 255 is 2147385345; one more exceeds the limit.
        if (magnitude * 255 > limit) {
            return false;
        }
    }
    // Adds twice the half that Limit uses, so the bound errs on the strict side.
    return magnitude * 255 + (std::uint64_t{1} << shift) <= limit;
}

// Every coefficient x 2^shift a whole 16-bit number (non-finite ones never are).
bool scaled_numerators(const double* coefficients, std::uint64_t n, unsigned shift,
                       std::int16_t* numerators) {
    for (std::uint64_t i = 0; i < n; ++i) {
        const double x = std::ldexp(coefficients[i], static_cast<int>(shift));
        // Written as a negated equality so that a NaN fails it. An infinity equals its own
        // truncation and is caught by the magnitude test.
        if (!(x == std::trunc(x)) || std::fabs(x) > static_cast<double>(largest_numerator)) {
            return false;
        }
        numerators[i] = static_cast<std::int16_t>(x);
    }
    return true;
}

}  // namespace

// The smallest shift that makes every numerator whole; a larger one only makes them larger.
bool integer_numerators(const double* coefficients, std::uint64_t n, std::int16_t* numerators,
                        unsigned& shift) {
    // For -0.25 and 2, shifts 0 and 1 leave a fraction and shift 2 gives -1 and 8. A failed try
    // may leave part of numerators overwritten, so the array means something only when the result
    // is true.
    for (unsigned e = 0; e <= largest_shift; ++e) {
        if (scaled_numerators(coefficients, n, e, numerators)) {
            shift = e;
            return sums_fit(numerators, n, e);
        }
    }
    return false;
}

// A raw value is the coefficient x 2^24: the trailing zero bits all raw values share come off.
bool integer_numerators(const KEL_FixedReal* coefficients, std::uint64_t n,
                        std::int16_t* numerators, unsigned& shift) {
    // Starting at 24 keeps the final shift from going below zero, and gives a kernel of zeros
    // shift 0.
    unsigned zeros = largest_shift;
    for (std::uint64_t i = 0; i < n; ++i) {
        const long raw = coefficients[i].raw();
        // Zero has no lowest set bit, and the builtin is undefined for it; it fits any shift.
        if (raw != 0) {
            const auto bits =
                static_cast<unsigned>(__builtin_ctzl(static_cast<unsigned long>(raw)));
            zeros = bits < zeros ? bits : zeros;
        }
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        // The bits shifted out are all zero, so nothing is lost. Raw -2^22 and 2^25 (-0.25 and 2)
        // share 22 zeros, giving -1 and 8 with shift 2, as the double form does.
        const long numerator = coefficients[i].raw() >> zeros;
        if (numerator > largest_numerator || numerator < -largest_numerator) {
            return false;
        }
        numerators[i] = static_cast<std::int16_t>(numerator);
    }
    shift = largest_shift - zeros;
    return sums_fit(numerators, n, shift);
}

std::uint64_t pair_taps(const std::int16_t* numerators, std::uint64_t n, std::uint64_t width,
                        std::uint64_t channels, TapPair* pairs) {
    std::uint64_t count = 0;
    bool open = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (numerators[i] == 0) {
            continue;
        }
        const std::uint64_t row = i / width;
        const std::uint64_t offset = i % width * channels;
        // Going through an unsigned 16-bit value keeps a negative numerator from spreading its
        // sign into the upper half: -1 then 9 packs as 0x0009FFFF.
        const auto low = static_cast<std::uint16_t>(numerators[i]);
        if (!open) {
            // The second tap starts as a copy of the first with numerator 0, so a pair left open
            // at the end still points at valid samples and adds nothing.
            pairs[count] = TapPair{row, offset, row, offset, low};
        } else {
            pairs[count].second_row = row;
            pairs[count].second_offset = offset;
            pairs[count].numerators = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(pairs[count].numerators) | (std::uint32_t{low} << 16));
            ++count;
        }
        open = !open;
    }
    return open ? count + 1 : count;
}

void row_tail(const IntegerKernel& kernel, const unsigned char* const* rows, unsigned char* out,
              std::uint64_t from, std::uint64_t n) {
    const Limit limit(kernel);
    for (std::uint64_t t = from; t < n; ++t) {
        std::int32_t sum = 0;
        for (std::uint64_t p = 0; p < kernel.pair_count; ++p) {
            const TapPair& pair = kernel.pairs[p];
            // The cast back to 16 bits restores the sign of the low half; the shift below does so
            // for the high half.
            const auto first = static_cast<std::int16_t>(pair.numerators & 0xFFFF);
            const auto second = static_cast<std::int16_t>(pair.numerators >> 16);
            sum += rows[pair.first_row][pair.first_offset + t] * first +
                   rows[pair.second_row][pair.second_offset + t] * second;
        }
        out[t] = limit.sample(sum);
    }
}

namespace {

void row_scalar(const IntegerKernel& kernel, const unsigned char* const* rows, unsigned char* out,
                std::uint64_t n) {
    row_tail(kernel, rows, out, 0, n);
}

}  // namespace

#if !defined(__x86_64__)
Loops loops() { return Loops{}; }
#endif

Row best_row() {
    const Loops all = loops();
    return all.avx2 != nullptr ? all.avx2 : all.sse2 != nullptr ? all.sse2 : &row_scalar;
}

}  // namespace kel::convolution_rows
