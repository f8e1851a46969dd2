#pragma once

#include "kel/src/core/colorspace/public/kel_cspointconverter.h"
#include "kel/src/framework/base/public/kel_colortype.h"

namespace kel {

// Hands out the double converters between a colour type and CIE XYZ for a plan of sample type
// T (unsigned char or unsigned short; T only chooses the ITU-Lab offsets). The converter
// belongs to the caller, who releases it with destroy(). Null for none, xyz, unknown and a
// null type, and when the manager has no memory (it has then recorded the shortage).
template <class T>
class KEL_CsPointConverterFactory : public KEL_Utility {
public:
    explicit KEL_CsPointConverterFactory(KEL_Manager& manager) : KEL_Utility(manager) {}

    KEL_CsPointConverter<double>* create_toxyz_converter(const KEL_ColorType* type) const;
    KEL_CsPointConverter<double>* create_fromxyz_converter(const KEL_ColorType* type) const;
};

extern template class KEL_CsPointConverterFactory<unsigned char>;
extern template class KEL_CsPointConverterFactory<unsigned short>;

}  // namespace kel
