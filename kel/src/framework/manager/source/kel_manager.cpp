/*
 * Accepts a version number only when it equals the library's own exactly.
 */
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {
constexpr unsigned int kLibraryVersion = 0x01070000;
}

bool KEL_Manager::valid_version(unsigned int version) { return version == kLibraryVersion; }

}  // namespace kel
