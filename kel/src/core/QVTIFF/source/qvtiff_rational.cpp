/*
 * Turns a double into a fraction by scaling it with a power of two, truncating the product and
 * dividing both parts by their greatest common divisor. The scale comes from the size of the
 * integral part, so larger values get fewer fraction bits and the numerator stays within 32 bits.
 * Whole numbers that fit return early over a denominator of 1, and NaN gives 0/1.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_rational.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "kel/src/core/QVTIFF/source/qvtiff_convert.h"

namespace {

// e: the base-2 logarithm of the integral part of |x| to the nearest integer, plus 1.
std::int64_t denominator_exponent(double x) {
    const double i = std::fabs(std::trunc(x));
    // Integral parts 0 and 1 need no logarithm, and log(0) would be minus infinity.
    if (!(i > 1.0)) return 1;
    const double rounded_log = std::trunc(std::log(i) / std::log(2.0) + 0.5);
    // Capping at 65 keeps infinity and huge values out of the integer cast, which could not
    // represent them.
    return rounded_log >= 64.0 ? 65 : static_cast<std::int64_t>(rounded_log) + 1;
}

template <class U>
U greatest_common_divisor(U a, U b) {
    while (b != 0) {
        const U r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace

QVTIFF_Rational_T<unsigned int> qvtiff_convert::approximate_unsigned(double x) {
    if (std::isnan(x)) return {0, 1};
    // The cast wraps values outside 32 bits, but the comparison with x then rejects them: 2^32
    // becomes 0, which differs from x.
    const auto n = static_cast<std::uint32_t>(truncate_saturated<std::int64_t>(x));
    if (static_cast<double>(n) == x) return {n, 1};
    const std::int64_t e = denominator_exponent(x);
    // For 2.5 the exponent is 2, so d is 2^30 and m is 2684354560; the common divisor 2^29 leaves
    // 5/2. Exponents above 32 would make the shift count negative, so they take d = 0.
    const std::uint32_t d = e > 32 ? 0 : static_cast<std::uint32_t>(std::uint64_t{1} << (32 - e));
    const auto m = static_cast<std::uint32_t>(truncate_saturated<std::int64_t>(x * d));
    // A finite x scaled by a zero d gives m = 0, so this return also keeps m % d from dividing by
    // zero.
    if (m == 0) return {0, 1};
    const std::uint32_t g = greatest_common_divisor(d, m % d);
    return {m / g, d / g};
}

// Keeps both parts within signed 32 bits: magnitudes from 2^31 saturate to +-(2^31 - 1)/1, and
// the power-of-two denominator is halved until the scaled numerator fits.
void QVTIFF_ApproximateSigned(double x, int& numerator, int& denominator) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(x)) {
        numerator = 0;
        denominator = 1;
        return;
    }
    if (std::fabs(x) >= 2147483648.0) {
        numerator = x > 0 ? static_cast<int>(kMax) : -static_cast<int>(kMax);
        denominator = 1;
        return;
    }
    // The magnitude is below 2^31 here, so the cast cannot overflow and the exponent is at most
    // 32, which keeps the shift valid.
    const auto whole = static_cast<std::int32_t>(x);
    if (static_cast<double>(whole) == x) {
        numerator = whole;
        denominator = 1;
        return;
    }
    const std::int64_t e = denominator_exponent(x);
    std::int64_t d = std::int64_t{1} << (32 - e);
    std::int64_t m = static_cast<std::int64_t>(static_cast<double>(d) * x);
    // 2.5 starts with d = 2^30 and m = 2684354560, which is too large; one halving gives 2^29 and
    // 1342177280, which reduce to 5/2. The product is taken from x again each time, so no
    // truncation error builds up.
    while (d > kMax || std::llabs(m) > kMax) {
        d /= 2;
        m = static_cast<std::int64_t>(static_cast<double>(d) * x);
    }
    if (m == 0) {
        numerator = 0;
        denominator = 1;
        return;
    }
    // The divisor is taken from the magnitude, so it is positive and the sign stays in the
    // numerator.
    const std::int64_t g = greatest_common_divisor<std::int64_t>(std::llabs(m), d);
    numerator = static_cast<int>(m / g);
    denominator = static_cast<int>(d / g);
}
