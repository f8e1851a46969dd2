#pragma once

#include "kel/src/core/colorspace/public/kel_cspointconverter.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;
class KEL_Engine;
class KEL_Header;

// The integer point converters the point-to-point engine knows: s_rgb to hsl and back.
template <class T>
struct KEL_CMMCsPointConverterDirectFactory {
    // A new converter from header's colour type to `to`, owned by the caller; null for any
    // other pair or when memory fails. Records nothing itself.
    static KEL_CsPointConverter<T>* create(KEL_Manager& manager, const KEL_Header& header,
                                           const KEL_ColorType* to);
};

extern template struct KEL_CMMCsPointConverterDirectFactory<unsigned char>;
extern template struct KEL_CMMCsPointConverterDirectFactory<unsigned short>;

// Converts a stream pixel by pixel through an integer point converter.
class KEL_ColorSpaceConverterPtoP : public KEL_EngineCreator {
public:
    explicit KEL_ColorSpaceConverterPtoP(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ColorSpaceConverterPtoP() override = default;

    // previous itself when it already is `to`; null when refused or for a pair no converter
    // knows (no status then).
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_ColorType* to);

private:
    template <class T>
    KEL_Engine* engine_typed(KEL_Engine* previous, const KEL_ColorType* to, KEL_SrcBuffer* reader,
                             KEL_DstBuffer* dst);
};

}  // namespace kel
