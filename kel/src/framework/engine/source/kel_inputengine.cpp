/*
 * Holds the input side of engines, either one reader or parallel lists of headers and readers. The
 * single form keeps just the reader pointer, while the list form makes its own header copies and
 * shares the readers. Both check their arguments before storing anything, and both leave the
 * readers alive at termination unless the caller asks for their destruction.
 */
#include "kel/src/framework/engine/public/kel_inputengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_BufferInputEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src) {
    if (header == nullptr || src == nullptr || !header->is_valid()) {
        manager_->status(KEL_ERROR_INVALID_PARAM, "KEL_BufferInputEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    src_ = src;
    return true;
}

bool KEL_BufferInputEngine::terminate(bool destroy_source) {
    if (!destroy_source || src_ == nullptr) {
        return true;
    }
    // The member is cleared before destroy(), so a second terminate() finds null and does not
    // destroy the reader twice.
    KEL_SrcBuffer* src = src_;
    src_ = nullptr;
    return src->destroy();
}

KEL_NBuffersInputEngine::KEL_NBuffersInputEngine(KEL_Manager& manager)
    : manager_(&manager), headers_(manager), srcs_(manager) {}

bool KEL_NBuffersInputEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                       const KEL_Vector<KEL_SrcBuffer*>& srcs) {
    // The sizes are compared first because the loop indexes both lists with one counter. The &&
    // chain stops at a null header before is_valid() is called on it.
    bool usable = !headers.empty() && headers.size() == srcs.size();
    for (unsigned long i = 0; usable && i < headers.size(); ++i) {
        usable = headers[i] != nullptr && srcs[i] != nullptr && headers[i]->is_valid();
    }
    if (!usable) {
        manager_->status(KEL_ERROR_INVALID_PARAM, "KEL_NBuffersInputEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    for (const KEL_Header* header : headers) {
        KEL_Header* copy = KEL_Header::create(*manager_, *header);
        if (copy == nullptr) {
            return false;
        }
        // The copy belongs to the list only after a successful push; until then it must be
        // destroyed here or it would leak.
        if (!headers_.push_back(copy)) {
            copy->destroy();
            return false;
        }
    }
    for (KEL_SrcBuffer* src : srcs) {
        if (!srcs_.push_back(src)) {
            return false;
        }
    }
    return srcs_.size() == srcs.size();
}

bool KEL_NBuffersInputEngine::terminate(bool destroy_sources) {
    bool result = true;
    for (KEL_Header* header : headers_) {
        // destroy() stands left of && so that an earlier failure does not skip the remaining
        // headers.
        result = header->destroy() && result;
    }
    headers_.clear();
    if (destroy_sources) {
        for (KEL_SrcBuffer* src : srcs_) {
            result = src->destroy() && result;
        }
        srcs_.clear();
    }
    return result;
}

}  // namespace kel
