#pragma once

#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// An operation that appends one engine to a single input: a new reader of the input, a
// destination buffer, the engine E initiated with (input header, reader, destination,
// args...) and registered. Whatever fails, the reader and the buffer are released.
class KEL_SingleInputCreator : public KEL_EngineCreator {
public:
    explicit KEL_SingleInputCreator(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_SingleInputCreator() override = default;

protected:
    template <class E, class... Args>
    KEL_Engine* attach(KEL_Engine* input, const Args&... args) {
        KEL_SrcBuffer* reader = input->src_buffer();
        KEL_DstBuffer* dst = manager().dst_buffer();
        E* engine =
            build<E>([&](E& e) { return e.initiate(input->header(), reader, dst, args...); });
        return add_engine(engine, reader, dst);
    }
};

}  // namespace kel
