#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/utility/public/kel_kernelattr.h"

namespace kel {

// A filter kernel: the window attributes and width x height coefficients in row order,
// owned in the manager's memory.
template <class Real>
class KEL_Kernel : public KEL_Utility, public KEL_KernelAttr {
public:
    explicit KEL_Kernel(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_Kernel() override { manager().deallocate(coefficients); }
    KEL_Kernel(const KEL_Kernel&) = delete;
    KEL_Kernel& operator=(const KEL_Kernel&) = delete;

    static KEL_Kernel* create(KEL_Manager& manager) { return kel_construct<KEL_Kernel>(manager); }

    // Copies width x height values. False when values is null (nothing changes) or the
    // memory cannot be had, a size past 64 bits included (no coefficients then).
    bool value(const Real* values);
    // The attributes and a copy of the coefficients of other.
    bool copy_from(const KEL_Kernel& other);
    // width x height, or false when that product wraps.
    bool count(std::uint64_t& n) const;

    Real* coefficients = nullptr;
};

}  // namespace kel
