/*
 * Declares the constant-colour source for samples that fill whole bytes; the base engine owns the
 * row and repeats it, and this class supplies the layout.
 */
#pragma once

#include "kel/src/core/constantcolor/public/kel_constantcolorrawengine_templ.h"

namespace kel {

// Whole samples of 8, 16, 32 or 64 bits, pixel after pixel in host byte order.
template <class T>
class KEL_ConstantColorRaw8xNBitsEngine : public KEL_ConstantColorRawEngine<T> {
public:
    explicit KEL_ConstantColorRaw8xNBitsEngine(KEL_Manager& manager)
        : KEL_ConstantColorRawEngine<T>(manager) {}
    ~KEL_ConstantColorRaw8xNBitsEngine() override = default;

    using KEL_ConstantColorRawEngine<T>::initiate;
    // The descriptor's data type must agree with T: float entries for 32-bit unsigned samples are
    // refused with KEL_ERROR_INVALID_PARAM. The using-declaration above keeps the base's other
    // initiate() overloads from being hidden.
    bool initiate(const KEL_Header* header, KEL_DstBuffer* dst,
                  const KEL_Vector<T>& color) override;
};

// Includers do not instantiate these themselves, so a new sample type also needs an explicit
// instantiation definition.
extern template class KEL_ConstantColorRaw8xNBitsEngine<char>;
extern template class KEL_ConstantColorRaw8xNBitsEngine<short>;
extern template class KEL_ConstantColorRaw8xNBitsEngine<int>;
extern template class KEL_ConstantColorRaw8xNBitsEngine<unsigned char>;
extern template class KEL_ConstantColorRaw8xNBitsEngine<unsigned short>;
extern template class KEL_ConstantColorRaw8xNBitsEngine<unsigned int>;
extern template class KEL_ConstantColorRaw8xNBitsEngine<float>;
extern template class KEL_ConstantColorRaw8xNBitsEngine<double>;

}  // namespace kel
