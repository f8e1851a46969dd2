#pragma once

#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/core/lut/public/kel_lutdsttype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_ColorType;

// What the two typed LUT front ends share: Engine<Src, Dst> is their engine template, Src8
// and Src16 the sample types of 8-bit and of all other sources.
template <template <class, class> class Engine, class Src8, class Src16>
class KEL_LutFrontEnd : public KEL_EngineCreator {
public:
    explicit KEL_LutFrontEnd(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_LutFrontEnd() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_LutData& lut,
                               const KEL_ColorType* color) = 0;

    // T is the source sample type; the value only selects it. The entry type follows from
    // the table. An initiated engine with its created flag set, or null.
    template <class T>
    KEL_Engine* create_engine_with(T, const KEL_Header* header, KEL_SrcBuffer* src,
                                   KEL_DstBuffer* dst, const KEL_LutData& lut,
                                   const KEL_ColorType* color) {
        return kel_lut_with_dst_type(lut, [&](auto entry) -> KEL_Engine* {
            using Typed = Engine<T, decltype(entry)>;
            return build<Typed>([&](Typed& e) { return e.initiate(header, src, dst, lut, color); });
        });
    }

protected:
    // previous (non-null, with a header) -> the engine of its depth -> registered. Whatever
    // fails, the reader and the destination buffer made here are released.
    KEL_Engine* attach(KEL_Engine* previous, const KEL_LutData& lut, const KEL_ColorType* color) {
        const KEL_Header* header = previous->header();
        KEL_SrcBuffer* reader = previous->src_buffer();
        KEL_DstBuffer* dst = manager().dst_buffer();
        KEL_Engine* engine = header->bits == 8
                                 ? create_engine_with(Src8{}, header, reader, dst, lut, color)
                                 : create_engine_with(Src16{}, header, reader, dst, lut, color);
        return add_engine(engine, reader, dst);
    }
};

}  // namespace kel
