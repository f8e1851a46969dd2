#include "kel/src/core/shiftdata/public/kel_shiftdatawl.h"

#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatawlengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

// The line callers find a missing source under.
constexpr unsigned line_no_source = 54;

}  // namespace

bool KEL_ShiftDataWL::need_clip(const KEL_Header* source, const KEL_DataType* type,
                                unsigned short bits, short shift, unsigned char& sign_case) {
    if (source == nullptr) {
        sign_case = 2;
        return true;
    }
    const bool unsigned_target = type == KEL_DataType::u_integer_id;
    const int s = source->bits;
    const int t = bits;
    int spare = t - s - (t <= s ? 1 : 0);
    if (source->data_type() == KEL_DataType::u_integer_id) {
        sign_case = 0;
        spare -= unsigned_target ? 0 : 1;
    } else if (unsigned_target) {
        sign_case = 1;
        return true;
    } else {
        sign_case = 2;
    }
    return static_cast<short>(spare) < shift;
}

template <class T>
KEL_Engine* KEL_ShiftDataWL::create_engine_with(T, const KEL_Header* source, KEL_SrcBuffer* src,
                                                KEL_DstBuffer* dst, const KEL_DataType* type,
                                                unsigned short bits, short shift) {
    unsigned char sign_case = 0;
    const bool clip = need_clip(source, type, bits, shift, sign_case);
    return kel_with_shift_sample_type(bits, type, [&](auto target) -> KEL_Engine* {
        using Dst = decltype(target);
        if (!clip) {
            using Plain = KEL_ShiftDataNLEngine<T, Dst>;
            return build<Plain>(
                [&](Plain& e) { return e.initiate(source, src, dst, type, bits, shift); });
        }
        using Clipping = KEL_ShiftDataWLEngine<T, Dst>;
        return build<Clipping>([&](Clipping& e) {
            return e.initiate(source, src, dst, type, bits, shift, sign_case);
        });
    });
}

template KEL_Engine* KEL_ShiftDataWL::create_engine_with(unsigned char, const KEL_Header*,
                                                         KEL_SrcBuffer*, KEL_DstBuffer*,
                                                         const KEL_DataType*, unsigned short,
                                                         short);
template KEL_Engine* KEL_ShiftDataWL::create_engine_with(char, const KEL_Header*, KEL_SrcBuffer*,
                                                         KEL_DstBuffer*, const KEL_DataType*,
                                                         unsigned short, short);
template KEL_Engine* KEL_ShiftDataWL::create_engine_with(unsigned short, const KEL_Header*,
                                                         KEL_SrcBuffer*, KEL_DstBuffer*,
                                                         const KEL_DataType*, unsigned short,
                                                         short);
template KEL_Engine* KEL_ShiftDataWL::create_engine_with(short, const KEL_Header*, KEL_SrcBuffer*,
                                                         KEL_DstBuffer*, const KEL_DataType*,
                                                         unsigned short, short);
template KEL_Engine* KEL_ShiftDataWL::create_engine_with(unsigned int, const KEL_Header*,
                                                         KEL_SrcBuffer*, KEL_DstBuffer*,
                                                         const KEL_DataType*, unsigned short,
                                                         short);
template KEL_Engine* KEL_ShiftDataWL::create_engine_with(int, const KEL_Header*, KEL_SrcBuffer*,
                                                         KEL_DstBuffer*, const KEL_DataType*,
                                                         unsigned short, short);

KEL_Engine* KEL_ShiftDataWL::engine(KEL_Engine* previous, const KEL_DataType* type,
                                    unsigned short bits, short shift) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ShiftDataWL::engine()", __FILE__,
                         line_no_source);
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
