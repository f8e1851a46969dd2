/*
 * Translates the exception being handled into a status code. StatusOfCurrentException rethrows it
 * to sort it by type, logs it and, for those that carry an error code, lets MapError choose the
 * status.
 */
#include "Listernak/DeviceAccess/LstkFrame.h"

#include <exception>

namespace Lstk {

std::uint32_t MapError(const MacUtilities::ErrorCodeException& exception) {
    switch (exception.GetErrorCode()) {
        case 1005:  // DEVICE_BUSY
            return LSTKERR_DEVICE_BUSY;
        case 1013:  // PAB_AUTH_ERROR
            return LSTKERR_PAB_AUTH;
        case 1015:  // PAB_BUSY
            return LSTKERR_PAB_BUSY;
        case 1018:  // PAB_DATA_CHECKSUM_ERROR
            return LSTKERR_PAB_CHECKSUM;
        case 1019:  // PAB_DATA_IN_USE
            return LSTKERR_PAB_IN_USE;
        // A POSIXException brings its errno here, so ENOENT (2) gives LSTKERR_OTHER.
        default:
            LSTK_LOG(kLogMapError, "MapError: Map to LSTKERR_OTHER. %s\n", exception.what());
            return LSTKERR_OTHER;
    }
}

std::uint32_t StatusOfCurrentException() noexcept {
    try {
        // The bare throw needs an exception being handled, or the program terminates; both frame
        // templates therefore call this from inside their catch blocks.
        throw;
    } catch (const MacUtilities::ErrorCodeException& e) {
        LSTK_LOG(kLogCaught, "catch ErrorCodeException. %d\n", static_cast<int>(e.GetErrorCode()));
        return MapError(e);
    } catch (const std::ios_base::failure&) {
        LSTK_LOG(kLogCaught, "catch std::ios_base::failure.\n");
        return LSTKERR_FILE_IO;
    } catch (const std::bad_alloc&) {
        LSTK_LOG(kLogCaught, "catch std::bad_alloc.\n");
        return LSTKERR_MEMORY;
    } catch (...) {
        LSTK_LOG(kLogCaught, "catch other.\n");
        return LSTKERR_OTHER;
    }
}

}  // namespace Lstk
