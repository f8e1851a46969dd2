/*
 * Builds an engine that converts between sRGB and HSL pixel by pixel with a formula instead of a
 * table. The public engine method checks the input, takes the two buffers and chooses the sample
 * type from the depth. engine_typed then asks the factory for a converter and wraps it in an
 * engine. Once the buffers are taken, every way out passes through add_engine, with a null engine
 * on failure.
 */
#include "kel/src/core/colorspace/public/kel_colorspaceconverterptop.h"

#include "kel/src/core/colorspace/public/kel_cshslconverters.h"
#include "kel/src/core/colorspace/share/kel_colorspaceconverterptopengine.h"
#include "kel/src/core/colorspace/source/kel_colorspacestatus.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

namespace cs = colorspace_status;

// Knows two pairs, sRGB to HSL and back, and returns null for all others. The types are compared
// by address, so callers must pass the shared KEL_ColorType instances. The caller takes over the
// new converter.
template <class T>
KEL_CsPointConverter<T>* KEL_CMMCsPointConverterDirectFactory<T>::create(KEL_Manager& manager,
                                                                         const KEL_Header& header,
                                                                         const KEL_ColorType* to) {
    const KEL_ColorType* from = header.color_type();
    if (from == KEL_ColorType::s_rgb() && to == KEL_ColorType::hsl()) {
        return kel_construct<Rgb2hslINT<T, double>>(manager);
    }
    if (from == KEL_ColorType::hsl() && to == KEL_ColorType::s_rgb()) {
        return kel_construct<Hsl2rgbINT<T, double>>(manager);
    }
    return nullptr;
}

// The template bodies are in this source file, so other sources can link only against the sample
// types instantiated here.
template struct KEL_CMMCsPointConverterDirectFactory<unsigned char>;
template struct KEL_CMMCsPointConverterDirectFactory<unsigned short>;

template <class T>
KEL_Engine* KEL_ColorSpaceConverterPtoP::engine_typed(KEL_Engine* previous, const KEL_ColorType* to,
                                                      KEL_SrcBuffer* reader, KEL_DstBuffer* dst) {
    const KEL_Header& header = *previous->header();
    // The shared pointer destroys the converter itself when its counter cannot be had; the
    // buffers taken for the engine go back in every case.
    KEL_SharedPointer<KEL_CsPointConverter<T>> converter(
        KEL_CMMCsPointConverterDirectFactory<T>::create(manager(), header, to));
    // An unsupported pair ends here without a status being recorded in this function.
    if (!converter) {
        return add_engine(nullptr, reader, dst);
    }
    KEL_Engine* engine = KEL_ObjectCreator<KEL_ColorSpaceConverterPtoPEngine<T>>::create(
        manager(), &header, reader, dst, converter, to);
    converter.release();
    return add_engine(engine, reader, dst);
}

KEL_Engine* KEL_ColorSpaceConverterPtoP::engine(KEL_Engine* previous, const KEL_ColorType* to) {
    if (previous == nullptr || previous->header() == nullptr) {
        cs::ptop.record(manager(), KEL_ERROR_INVALID_PARAM, cs::ptop_no_input);
        return nullptr;
    }
    // Tested before any buffer is taken, so returning the input unchanged leaves nothing to give
    // back.
    if (previous->header()->color_type() == to) {
        return previous;
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    switch (previous->header()->bits) {
        case 8:
            return engine_typed<unsigned char>(previous, to, reader, dst);
        case 16:
            return engine_typed<unsigned short>(previous, to, reader, dst);
        default:
            cs::ptop.record(manager(), KEL_ERROR_NOT_SUPPORTED, cs::ptop_bits);
            return add_engine(nullptr, reader, dst);
    }
}

}  // namespace kel
