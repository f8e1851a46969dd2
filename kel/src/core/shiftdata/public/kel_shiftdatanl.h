#pragma once

#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_Header;

// The shift without clipping: results keep the low bits of the target width.
class KEL_ShiftDataNL : public KEL_EngineCreator {
public:
    explicit KEL_ShiftDataNL(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ShiftDataNL() override = default;

    // The shifted image, previous itself when shift is 0 and bits and type already match, or
    // null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_DataType* type, unsigned short bits,
                               short shift);

    // A created engine for source samples of type T (the first argument only selects T), its
    // target type chosen by bits and type; null when it cannot be built.
    template <class T>
    KEL_Engine* create_engine_with(T, const KEL_Header* source, KEL_SrcBuffer* src,
                                   KEL_DstBuffer* dst, const KEL_DataType* type,
                                   unsigned short bits, short shift) {
        return kel_with_shift_sample_type(bits, type, [&](auto target) -> KEL_Engine* {
            using Engine = KEL_ShiftDataNLEngine<T, decltype(target)>;
            return build<Engine>(
                [&](Engine& e) { return e.initiate(source, src, dst, type, bits, shift); });
        });
    }
};

}  // namespace kel
