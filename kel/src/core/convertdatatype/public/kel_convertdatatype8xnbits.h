#pragma once

#include <type_traits>

#include "kel/src/core/convertdatatype/public/kel_convertdatatype8xnbitsengine_templ.h"
#include "kel/src/core/convertdatatype/public/kel_convertsample.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_Header;

// The general route of the data-type conversion: one engine for any pair of 8-, 16-, 32- and
// 64-bit sample types, x * scale + offset clamped and rounded into the target.
class KEL_ConvertDataType8xNbits : public KEL_EngineCreator {
public:
    explicit KEL_ConvertDataType8xNbits(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConvertDataType8xNbits() override = default;

    // The registered engine, or null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_DataType* type, unsigned short bits,
                               double scale, double offset);

    // A created engine reading samples of type T (the first argument only selects T), its
    // target chosen by bits and type; null when it cannot be built.
    template <class T>
    KEL_Engine* create_engine_with(T, const KEL_Header* source, KEL_SrcBuffer* src,
                                   KEL_DstBuffer* dst, const KEL_DataType* type,
                                   unsigned short bits, double scale, double offset) {
        return kel_with_sample_type(bits, type, [&](auto target) -> KEL_Engine* {
            using Dst = decltype(target);
            using Engine = KEL_ConvertDataType8xNbitsEngine<T, Dst>;
            // A double target keeps the bits asked for, so that initiation refuses all but 64.
            const unsigned short n =
                std::is_same_v<Dst, double> ? bits : static_cast<unsigned short>(sizeof(Dst) * 8);
            return build<Engine>(
                [&](Engine& e) { return e.initiate(source, src, dst, type, n, scale, offset); });
        });
    }
};

}  // namespace kel
