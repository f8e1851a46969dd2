#pragma once

#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

class KEL_DstBuffer;
class KEL_Engine;
class KEL_Object;
class KEL_SrcBuffer;

// Base of every operation: a short-lived object whose engine(...) overloads build, initiate
// and register one engine each. Whatever fails, nothing is left unowned.
class KEL_EngineCreator : public KEL_Utility {
public:
    explicit KEL_EngineCreator(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_EngineCreator() override = default;

protected:
    // Registers engine with its output dst; a null engine (its creation failed) takes src and
    // dst down with it. A registration failure destroys the engine. Null on failure.
    KEL_Engine* add_engine(KEL_Engine* engine, KEL_SrcBuffer* src, KEL_DstBuffer* dst);
    // The same for several inputs; srcs is emptied when the engine is null.
    KEL_Engine* add_engine(KEL_Engine* engine, KEL_Vector<KEL_SrcBuffer*>& srcs,
                           KEL_DstBuffer* dst);
    bool depend(const KEL_Object* p, const KEL_Object* q);

    // Allocates an E, runs init on it (the engine's initiate with its arguments) and marks it
    // created; a failed initiation destroys it. Null on any failure.
    template <class E, class Init>
    E* build(Init&& init) {
        E* engine = kel_construct<E>(manager());
        if (engine == nullptr) {
            return nullptr;
        }
        if (!init(*engine)) {
            engine->destroy();
            return nullptr;
        }
        engine->created(true);
        return engine;
    }
};

}  // namespace kel
