#include "kel/src/core/shiftdata/public/kel_shiftdatanl.h"

#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

template <class T>
KEL_Engine* KEL_ShiftDataNL::create_engine_with(T, const KEL_Header* source, KEL_SrcBuffer* src,
                                                KEL_DstBuffer* dst, const KEL_DataType* type,
                                                unsigned short bits, short shift) {
    return kel_with_shift_sample_type(bits, type, [&](auto target) -> KEL_Engine* {
        using Engine = KEL_ShiftDataNLEngine<T, decltype(target)>;
        return build<Engine>(
            [&](Engine& e) { return e.initiate(source, src, dst, type, bits, shift); });
    });
}

template KEL_Engine* KEL_ShiftDataNL::create_engine_with(unsigned char, const KEL_Header*,
                                                         KEL_SrcBuffer*, KEL_DstBuffer*,
                                                         const KEL_DataType*, unsigned short,
                                                         short);
template KEL_Engine* KEL_ShiftDataNL::create_engine_with(char, const KEL_Header*, KEL_SrcBuffer*,
                                                         KEL_DstBuffer*, const KEL_DataType*,
                                                         unsigned short, short);
template KEL_Engine* KEL_ShiftDataNL::create_engine_with(unsigned short, const KEL_Header*,
                                                         KEL_SrcBuffer*, KEL_DstBuffer*,
                                                         const KEL_DataType*, unsigned short,
                                                         short);
template KEL_Engine* KEL_ShiftDataNL::create_engine_with(short, const KEL_Header*, KEL_SrcBuffer*,
                                                         KEL_DstBuffer*, const KEL_DataType*,
                                                         unsigned short, short);
template KEL_Engine* KEL_ShiftDataNL::create_engine_with(unsigned int, const KEL_Header*,
                                                         KEL_SrcBuffer*, KEL_DstBuffer*,
                                                         const KEL_DataType*, unsigned short,
                                                         short);
template KEL_Engine* KEL_ShiftDataNL::create_engine_with(int, const KEL_Header*, KEL_SrcBuffer*,
                                                         KEL_DstBuffer*, const KEL_DataType*,
                                                         unsigned short, short);

KEL_Engine* KEL_ShiftDataNL::engine(KEL_Engine* previous, const KEL_DataType* type,
                                    unsigned short bits, short shift) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ShiftDataNL::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    if (shift == 0 && source->bits == bits && source->data_type() == type) {
        return previous;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* built = kel_with_shift_sample_type(
        source->bits, source->data_type(), [&](auto sample) -> KEL_Engine* {
            return create_engine_with(sample, source, src, dst, type, bits, shift);
        });
    return add_engine(built, src, dst);
}

}  // namespace kel
