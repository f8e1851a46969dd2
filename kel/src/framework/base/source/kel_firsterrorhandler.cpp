/*
 * Keeps one status out of many reports: the first error, or the first warning while no error has
 * come. Reporting and clearing take the same mutex.
 */
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"

namespace kel {

KEL_FirstErrorHandler::KEL_FirstErrorHandler(KEL_Manager* manager)
    : manager_(manager), status_(*manager) {}

void KEL_FirstErrorHandler::status(unsigned int code, const char* function, const char* file,
                                   unsigned int line) {
    if (code == KEL_SUCCESS) {
        return;
    }
    mutex_.lock();
    const unsigned int recorded = status_.ext_code();
    if ((recorded & KEL_ERROR) == 0) {
        const bool nothing_yet = recorded == KEL_SUCCESS;
        // With 0x40020000 recorded, 0x80010000 replaces it, but another warning is dropped. Once
        // an error is recorded, it stays until clear_status().
        const bool error_after_warning = (recorded & KEL_WARNING) != 0 && (code & KEL_ERROR) != 0;
        if (nothing_yet || error_after_warning) {
            status_ = KEL_Status(*manager_, code, function, file, line);
        }
    }
    mutex_.unlock();
}

const KEL_Status& KEL_FirstErrorHandler::status() const { return status_; }

void KEL_FirstErrorHandler::clear_status() {
    mutex_.lock();
    status_ = KEL_Status(*manager_);
    mutex_.unlock();
}

}  // namespace kel
