/*
 * Turns a kernel of doubles into one of fixed-point numbers with 24 fractional bits, or fails with
 * a status under the caller's name.
 */
#include "kel/src/core/filter/public/kel_convolutioncreator.h"

#include <cmath>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

bool KEL_ConvolutionCreator::convert_kernel(const KEL_Kernel<double>& source,
                                            KEL_Kernel<KEL_FixedRealImpl<long, 24ul>>& target,
                                            const char* name) const {
    // Width and height must be set before value(), which sizes its array by them.
    static_cast<KEL_KernelAttr&>(target) = source;
    std::uint64_t n = 0;
    unsigned long bytes = 0;
    if (source.coefficients == nullptr) {
        // Nothing to convert: the engine's kernel conditions refuse the empty kernel.
        manager().deallocate(target.coefficients);
        target.coefficients = nullptr;
        return true;
    }
    if (!source.count(n) || __builtin_mul_overflow(n, sizeof(long), &bytes)) {
        manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY, name, __FILE__, __LINE__);
        return false;
    }
    auto* converted = static_cast<KEL_FixedRealImpl<long, 24ul>*>(manager().allocate(bytes));
    if (converted == nullptr) {
        return false;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        // 2^24 stands for 1.0: 0.1 becomes 1677721.6 and is stored as 1677721, -0.1 as -1677721.
        // The negated test below also catches NaN; 2^40 becomes 2^64 and is refused.
        const double v = source.coefficients[i] * 16777216.0;
        // Truncation toward zero is defined only for values whose result fits in 64 bits.
        if (!(v >= -0x1p63 && v < 0x1p63)) {
            manager().deallocate(converted);
            manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
            return false;
        }
        converted[i] = KEL_FixedRealImpl<long, 24ul>::from_raw(static_cast<long>(v));
    }
    // value() has to copy, because the array is freed next whether or not it succeeded.
    const bool copied = target.value(converted);
    manager().deallocate(converted);
    return copied;
}

}  // namespace kel
