#pragma once

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// The TIFF reader's one-input line operations: an Engine on a reader of the previous engine.
class KEL_TIFFLineOperation : public KEL_EngineCreator {
public:
    using KEL_EngineCreator::KEL_EngineCreator;

protected:
    // A previous engine without a header is refused with name.
    template <class Engine>
    KEL_Engine* append(KEL_Engine* previous, const char* name) {
        if (previous == nullptr || previous->header() == nullptr) {
            manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
            return nullptr;
        }
        KEL_SrcBuffer* src = previous->src_buffer();
        KEL_DstBuffer* dst = manager().dst_buffer();
        Engine* engine = nullptr;
        if (src != nullptr && dst != nullptr) {
            engine = build<Engine>(
                [&](Engine& e) { return e.initiate(previous->header(), src, dst); });
        }
        return add_engine(engine, src, dst);
    }
};

}  // namespace kel
