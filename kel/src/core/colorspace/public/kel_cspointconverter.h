#pragma once

#include <limits>

#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

// Converts the channel values of one pixel from one colour type to another. T is double for
// the converters through CIE XYZ (values normalised to 0 ... 1) and unsigned char or unsigned
// short for the integer converters, which scale with max_. Immutable once built; convert()
// never fails and allocates nothing, and reads every source value before it writes, so source
// and destination may be one array.
template <class T>
class KEL_CsPointConverter : public KEL_Utility {
public:
    explicit KEL_CsPointConverter(KEL_Manager& manager, T max = std::numeric_limits<T>::max())
        : KEL_Utility(manager), max_(max) {}
    ~KEL_CsPointConverter() override = default;

    virtual void convert(const T* src, T* dst) const = 0;

    // The largest value of T (the largest finite double for the double converters).
    T max_value() const { return max_; }

protected:
    KEL_CsPointConverter(const KEL_CsPointConverter&) = default;

    T max_;
};

}  // namespace kel
