#pragma once

#include "kel/src/core/colorspace/public/kel_cspointconverter.h"

namespace kel {

// A double converter made of two converters held by value: first, then second, through a
// value array of its own, so source and destination may be one array.
template <class First, class Second>
class KEL_CsComposite : public KEL_CsPointConverter<double> {
public:
    explicit KEL_CsComposite(KEL_Manager& manager)
        : KEL_CsPointConverter<double>(manager), first_(manager), second_(manager) {}

    void convert(const double* src, double* dst) const override {
        double middle[4];
        first_.convert(src, middle);
        second_.convert(middle, dst);
    }

protected:
    First first_;
    Second second_;
};

}  // namespace kel
