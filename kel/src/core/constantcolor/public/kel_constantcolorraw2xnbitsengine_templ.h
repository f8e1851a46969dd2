/*
 * Declares the constant-colour source for samples narrower than a byte, adding its own row layout
 * to the shared engine.
 */
#pragma once

#include "kel/src/core/constantcolor/public/kel_constantcolorrawengine_templ.h"

namespace kel {

// Samples of 2 or 4 bits packed from the most significant bit.
template <class T>
class KEL_ConstantColorRaw2xNBitsEngine : public KEL_ConstantColorRawEngine<T> {
public:
    explicit KEL_ConstantColorRaw2xNBitsEngine(KEL_Manager& manager)
        : KEL_ConstantColorRawEngine<T>(manager) {}
    ~KEL_ConstantColorRaw2xNBitsEngine() override = default;

    using KEL_ConstantColorRawEngine<T>::initiate;
    // With 2-bit samples the colour 1, 2, 3 is packed as 01 10 11 from the top bit.
    bool initiate(const KEL_Header* header, KEL_DstBuffer* dst,
                  const KEL_Vector<T>& color) override;
};

extern template class KEL_ConstantColorRaw2xNBitsEngine<unsigned char>;

}  // namespace kel
