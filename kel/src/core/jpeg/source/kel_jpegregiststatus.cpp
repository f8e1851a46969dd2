/*
 * Translates the codec's integer results into manager statuses. Both recording functions ask the
 * same mapping, and a mapped status of zero means there is nothing to record.
 */
#include "kel/src/core/jpeg/public/kel_jpegregiststatus.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/container/public/kel_basicstring.h"

namespace kel {

// Listed negative results become errors and listed positive ones warnings, apart from those that
// map to zero. Unlisted numbers, 0 and 2 among them, become the general KEL_ERROR.
unsigned int KEL_JPEGRegistStatus::status_code(int result) {
    switch (result) {
        case 1:
        case -1:  // the manager has recorded the failed allocation itself
        case -12:
        case -9999:
            return 0;
        case -2:
            return KEL_ERROR_INVALID_PARAM;
        case -3:
            return KEL_ERROR_INVALID_DATA;
        case -11:
            return KEL_ERROR_IO_ERROR;
        case -13:
        case -14:
            return KEL_ERROR_INVALID_ATTRIBUTE;
        case -50:
            return KEL_ERROR_NOT_SUPPORTED;
        case 3:
            return KEL_WARNING_INVALID_DATA;
        case 13:
            return KEL_WARNING_INVALID_ATTRIBUTE;
        case 14:
            return KEL_WARNING_NOT_SUPPORTED;
        case 100:
            return KEL_WARNING_INVALID_RESOLUTION;
        default:
            return KEL_ERROR;
    }
}

void KEL_JPEGRegistStatus::regist_error(KEL_Manager& manager, int result, const char* text) {
    const unsigned int code = status_code(result);
    if (code != 0) {
        manager.status(code, text, __FILE__, __LINE__);
    }
}

// Returning before the text is built matters for -1: memory has just run out, and joining prefix
// and method would need more of it for a message that is not recorded.
void KEL_JPEGRegistStatus::regist_error(KEL_Manager& manager, int result, const char* prefix,
                                        const char* method) {
    if (status_code(result) == 0) {
        return;
    }
    KEL_BasicString<char> text(manager);
    text.assign(prefix);
    text.append(method);
    regist_error(manager, result, text.c_str());
}

}  // namespace kel
