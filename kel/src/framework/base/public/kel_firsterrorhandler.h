#pragma once

#include "kel/src/framework/base/public/kel_errorhandler.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/utility/public/kel_mutex.h"

namespace kel {

class KEL_Manager;

// Keeps the first error of a job or, while no error happened, the first non-zero status:
// a recorded warning gives way only to an error; a value with neither bit and an error are
// never replaced; 0 is ignored. Recording is serialised; reading takes no lock.
class KEL_FirstErrorHandler : public KEL_ErrorHandler {
public:
    // manager must not be null; the record is bound to it.
    explicit KEL_FirstErrorHandler(KEL_Manager* manager);

    using KEL_ErrorHandler::status;
    void status(unsigned int code, const char* function, const char* file,
                unsigned int line) override;
    const KEL_Status& status() const override;
    void clear_status() override;

private:
    KEL_Manager* manager_;
    KEL_Status status_;
    KEL_Mutex mutex_;
};

}  // namespace kel
