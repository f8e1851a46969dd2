/*
 * Registers a newly built engine under its output buffer and settles who cleans up if that fails.
 */
#include "kel/src/framework/engine/public/kel_enginecreator.h"

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_EngineCreator::add_engine(KEL_Engine* engine, KEL_SrcBuffer* src,
                                          KEL_DstBuffer* dst) {
    if (engine == nullptr) {
        // Without an engine nobody owns the buffers, so they are destroyed here.
        kel_destroy(src);
        kel_destroy(dst);
        return nullptr;
    }
    if (manager().add(engine, dst) == nullptr) {
        // Only the engine is destroyed, as a created one takes its output buffer with it.
        engine->destroy();
        return nullptr;
    }
    return engine;
}

KEL_Engine* KEL_EngineCreator::add_engine(KEL_Engine* engine, KEL_Vector<KEL_SrcBuffer*>& srcs,
                                          KEL_DstBuffer* dst) {
    if (engine == nullptr) {
        for (KEL_SrcBuffer* src : srcs) {
            kel_destroy(src);
        }
        // The caller's list would otherwise keep pointers to destroyed readers.
        srcs.clear();
        kel_destroy(dst);
        return nullptr;
    }
    if (manager().add(engine, dst) == nullptr) {
        engine->destroy();
        return nullptr;
    }
    return engine;
}

bool KEL_EngineCreator::depend(const KEL_Object* p, const KEL_Object* q) {
    return manager().depend(p, q);
}

}  // namespace kel
