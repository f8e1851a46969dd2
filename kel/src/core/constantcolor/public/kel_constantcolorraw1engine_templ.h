#pragma once

#include "kel/src/core/constantcolor/public/kel_constantcolorrawengine_templ.h"

namespace kel {

// 1-bit samples; with one channel the whole row, padding included, is set or clear.
template <class T>
class KEL_ConstantColorRaw1Engine : public KEL_ConstantColorRawEngine<T> {
public:
    explicit KEL_ConstantColorRaw1Engine(KEL_Manager& manager)
        : KEL_ConstantColorRawEngine<T>(manager) {}
    ~KEL_ConstantColorRaw1Engine() override = default;

    using KEL_ConstantColorRawEngine<T>::initiate;
    bool initiate(const KEL_Header* header, KEL_DstBuffer* dst,
                  const KEL_Vector<T>& color) override;
};

extern template class KEL_ConstantColorRaw1Engine<unsigned int>;

}  // namespace kel
