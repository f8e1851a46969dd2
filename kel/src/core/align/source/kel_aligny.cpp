/*
 * Builds the engine that stacks several inputs vertically. It collects one reader and one header
 * per input, creates the destination buffer, initiates the joining engine with them and registers
 * the result. Until that registration, a failure has to give back the readers already taken.
 */
#include "kel/src/core/align/public/kel_aligny.h"

#include "kel/src/core/align/public/kel_alignyengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

bool KEL_AlignY::take_inputs(const KEL_Vector<KEL_Engine*>& inputs,
                             KEL_Vector<const KEL_Header*>& headers,
                             KEL_Vector<KEL_SrcBuffer*>& readers) {
    for (KEL_Engine* input : inputs) {
        if (input == nullptr) {
            return false;
        }
        KEL_SrcBuffer* reader = input->src_buffer();
        const KEL_Header* header = input->header();
        if (reader == nullptr || header == nullptr) {
            // This reader is not in the list yet, so the caller could not find it to destroy it.
            kel_destroy(reader);
            return false;
        }
        if (!readers.push_back(reader)) {
            reader->destroy();
            return false;
        }
        if (!headers.push_back(header)) {
            // The reader is already in readers here, so destroying it is left to the caller's
            // cleanup loop.
            return false;
        }
    }
    return true;
}

KEL_Engine* KEL_AlignY::engine(const KEL_Vector<KEL_Engine*>& inputs) {
    static const char* const name = "KEL_AlignY::engine()";
    // A single input is handed back before any reader is taken, so its format is not checked.
    if (inputs.size() == 1 && inputs[0] != nullptr && inputs[0]->header() != nullptr) {
        return inputs[0];
    }
    if (inputs.size() < 2) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Vector<const KEL_Header*> headers(manager());
    KEL_Vector<KEL_SrcBuffer*> readers(manager());
    if (!take_inputs(inputs, headers, readers)) {
        for (KEL_SrcBuffer* reader : readers) {
            reader->destroy();
        }
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* joined = build<KEL_AlignYEngine>(
        [&](KEL_AlignYEngine& e) { return e.initiate(headers, readers, dst); });
    // joined can be null when initiation fails; the readers and dst are passed on all the same.
    return add_engine(joined, readers, dst);
}

}  // namespace kel
