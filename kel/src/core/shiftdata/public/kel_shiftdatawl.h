#pragma once

#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatawlengine.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_Header;

// The shift with clipping: every result is clamped to the range of the target sample type.
// Where no result can leave that range the wrapping engine does the same work and is built
// instead.
class KEL_ShiftDataWL : public KEL_EngineCreator {
public:
    explicit KEL_ShiftDataWL(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ShiftDataWL() override = default;

    // The shifted image, previous itself when shift is 0 and bits and type already match, or
    // null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_DataType* type, unsigned short bits,
                               short shift);

    // True when some sample of source, shifted into (type, bits), can leave the target range.
    // Always stores the sign case: 0 for a u_integer source, 1 for any other source into
    // u_integer, 2 otherwise. A null source counts as needing clipping (sign case 2).
    static bool need_clip(const KEL_Header* source, const KEL_DataType* type, unsigned short bits,
                          short shift, unsigned char& sign_case);

    // A created engine (clipping or, where need_clip allows, wrapping) for source samples of
    // type T (the first argument only selects T); null when it cannot be built.
    template <class T>
    KEL_Engine* create_engine_with(T, const KEL_Header* source, KEL_SrcBuffer* src,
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
};

}  // namespace kel
