/*
 * Gives a kernel its own coefficient array, allocated through its manager and sized by width times
 * height. The dimensions must be set before value() is called, which is why copy_from() copies the
 * attributes first. A null source array in copy_from() clears the target and counts as success.
 */
#include "kel/src/core/filter/public/kel_kernel.h"

#include <algorithm>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

template <class Real>
bool KEL_Kernel<Real>::count(std::uint64_t& n) const {
    return !__builtin_mul_overflow(width, height, &n);
}

template <class Real>
bool KEL_Kernel<Real>::value(const Real* values) {
    if (values == nullptr) {
        return false;
    }
    // Freed before the size check, so a later failure leaves coefficients null; values must not
    // point into the old array.
    manager().deallocate(coefficients);
    coefficients = nullptr;
    std::uint64_t n = 0;
    unsigned long bytes = 0;
    if (!count(n) || __builtin_mul_overflow(n, sizeof(Real), &bytes)) {
        manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY, "KEL_Kernel::value()", __FILE__, __LINE__);
        return false;
    }
    coefficients = static_cast<Real*>(manager().allocate(bytes));
    if (coefficients == nullptr) {
        return false;
    }
    std::copy(values, values + n, coefficients);
    return true;
}

template <class Real>
bool KEL_Kernel<Real>::copy_from(const KEL_Kernel& other) {
    // Going on would free the very array that is to be copied.
    if (&other == this) {
        return true;
    }
    static_cast<KEL_KernelAttr&>(*this) = other;
    if (other.coefficients == nullptr) {
        manager().deallocate(coefficients);
        coefficients = nullptr;
        return true;
    }
    return value(other.coefficients);
}

template class KEL_Kernel<double>;
template class KEL_Kernel<KEL_FixedRealImpl<long, 24ul>>;

}  // namespace kel
