/*
 * Wraps an inner output storage and counts pages as they are opened and closed. initiate()
 * supplies the inner storage, start_page() first ends a page left open, and terminate() ends the
 * last page before it lets go of the inner storage.
 */
#include "kel/src/framework/io/public/kel_writemultipagestorage.h"

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_WriteMultiPageStorage::initiate(KEL_OutputStorage* inner, bool destroy_inner) {
    if (inner == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteMultiPageStorage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    inner_ = inner;
    destroy_inner_ = destroy_inner;
    return depend_on(inner);
}

bool KEL_WriteMultiPageStorage::start_page() {
    if (closed()) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_WriteMultiPageStorage::start_page()",
                         __FILE__, __LINE__);
        return false;
    }
    if (page_open_ && !end_page()) {
        return false;
    }
    page_open_ = true;
    return true;
}

bool KEL_WriteMultiPageStorage::end_page() {
    if (!page_open_) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_WriteMultiPageStorage::end_page()",
                         __FILE__, __LINE__);
        return false;
    }
    page_open_ = false;
    ++pages_;
    return true;
}

bool KEL_WriteMultiPageStorage::terminate() {
    // A null inner_ also marks a finished terminate(), so a second call succeeds and cannot
    // destroy the inner storage twice.
    if (inner_ == nullptr) {
        return true;
    }
    bool result = page_open_ ? end_page() : true;
    if (destroy_inner_) {
        // destroy() stands left of && so that it runs even when ending the page failed.
        result = inner_->destroy() && result;
    }
    inner_ = nullptr;
    return result;
}

}  // namespace kel
