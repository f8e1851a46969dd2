/*
 * Collects the header and a reader from each engine to be merged, keeping both lists in input
 * order. It either takes every input or destroys the readers it holds and reports failure.
 */
#include "kel/src/core/channel/public/kel_mergeinputscreator.h"

#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

// The input is dereferenced at once, so nulls have to be ruled out beforehand, for which
// any_null() serves.
bool take_input(KEL_Engine* input, KEL_Vector<const KEL_Header*>& headers,
                KEL_Vector<KEL_SrcBuffer*>& readers) {
    const KEL_Header* header = input->header();
    KEL_SrcBuffer* reader = input->src_buffer();
    if (header == nullptr || reader == nullptr || !headers.push_back(header)) {
        kel_destroy(reader);
        return false;
    }
    // The reader joins the list last; until then the caller's clean-up can't see it, so each
    // failure here has to destroy it.
    if (!readers.push_back(reader)) {
        reader->destroy();
        return false;
    }
    return true;
}

}  // namespace

bool KEL_MergeInputsCreator::any_null(const KEL_Vector<KEL_Engine*>& inputs) {
    for (const KEL_Engine* input : inputs) {
        if (input == nullptr) {
            return true;
        }
    }
    return false;
}

bool KEL_MergeInputsCreator::take_inputs(const KEL_Vector<KEL_Engine*>& inputs,
                                         KEL_Vector<const KEL_Header*>& headers,
                                         KEL_Vector<KEL_SrcBuffer*>& readers) {
    for (KEL_Engine* input : inputs) {
        if (!take_input(input, headers, readers)) {
            // This destroys everything in readers, so the list should be empty on entry. Clearing
            // it leaves no dangling pointers; headers is not rolled back.
            for (KEL_SrcBuffer* reader : readers) {
                reader->destroy();
            }
            readers.clear();
            return false;
        }
    }
    return true;
}

}  // namespace kel
