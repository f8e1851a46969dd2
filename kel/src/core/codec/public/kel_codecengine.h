#pragma once

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// The start of every codec engine's initiate(): the library version, the process engine's
// own initiation, then the engine's check_src_condition(); each failure is recorded with name.
template <class E>
bool kel_codec_initiate(E& engine, const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                        const char* name) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        engine.manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!engine.KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!engine.check_src_condition(header)) {
        engine.manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace kel
