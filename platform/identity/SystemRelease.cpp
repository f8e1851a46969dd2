/*
 * Reads the environment afresh on each call, so a changed variable shows at the next one; nothing
 * is cached.
 */
#include "platform/identity/SystemRelease.h"

#include <cstdlib>

namespace platform::identity {

std::string systemRelease() {
    const char* release = std::getenv("MFP_SYSTEM_RELEASE");
    return release != nullptr && *release != '\0' ? std::string(release)
                                                  : std::string(kDefaultSystemRelease);
}

}  // namespace platform::identity
