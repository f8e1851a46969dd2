#include "kel/src/core/lut/public/kel_lutu8xnbits.h"

#include "kel/src/core/lut/public/kel_lutu8xnbitsengine_templ.h"
#include "kel/src/core/lut/source/kel_lutdsttype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

template <class T>
KEL_Engine* KEL_LutU8xNbits::create_engine_with(T, const KEL_Header* header, KEL_SrcBuffer* src,
                                                KEL_DstBuffer* dst, const KEL_LutData& lut,
                                                const KEL_ColorType* color) {
    return kel_lut_with_dst_type(lut, [&](auto entry) -> KEL_Engine* {
        using Engine = KEL_LutU8xNbitsEngine<T, decltype(entry)>;
        return build<Engine>([&](Engine& e) { return e.initiate(header, src, dst, lut, color); });
    });
}

KEL_Engine* KEL_LutU8xNbits::engine(KEL_Engine* previous, const KEL_LutData& lut,
                                    const KEL_ColorType* color) {
    if (previous == nullptr || previous->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_LutU8xNbits::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    const KEL_Header* header = previous->header();
    KEL_SrcBuffer* reader = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* engine =
        header->bits == 8
            ? create_engine_with(static_cast<unsigned char>(0), header, reader, dst, lut, color)
            : create_engine_with(static_cast<unsigned short>(0), header, reader, dst, lut, color);
    return add_engine(engine, reader, dst);
}

}  // namespace kel
