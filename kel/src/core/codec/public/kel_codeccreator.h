#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Header;

// Builds one engine over an upstream's output: allocated, initiated with (header, src, dst),
// marked created, or destroyed and null.
using KEL_CodecEngineFactory = KEL_Engine* (*)(KEL_Manager& manager, const KEL_Header* header,
                                               KEL_SrcBuffer* src, KEL_DstBuffer* dst);

template <class E>
KEL_Engine* kel_create_codec_engine(KEL_Manager& manager, const KEL_Header* header,
                                    KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
    E* engine = kel_construct<E>(manager);
    if (engine == nullptr) {
        return nullptr;
    }
    if (!engine->initiate(header, src, dst)) {
        engine->destroy();
        return nullptr;
    }
    engine->created(true);
    return engine;
}

// What every decode and encode operation does to append its engine.
class KEL_CodecCreator : public KEL_EngineCreator {
public:
    explicit KEL_CodecCreator(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_CodecCreator() override = default;

protected:
    // Records KEL_ERROR_INVALID_PARAM with name for a null upstream or header.
    bool check_upstream(const KEL_Engine* upstream, const char* name);
    // A new reader on the upstream, a new destination buffer, the engine from factory, and
    // its registration. Null on any failure.
    KEL_Engine* append(KEL_Engine* upstream, KEL_CodecEngineFactory factory);
};

}  // namespace kel
