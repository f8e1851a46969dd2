#include "kel/src/framework/base/public/kel_errorhandler.h"

namespace kel {

void KEL_ErrorHandler::status(unsigned int code, const char* message) {
    status(code, message, "", 0);
}

}  // namespace kel
