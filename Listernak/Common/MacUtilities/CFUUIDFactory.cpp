/*
 * Fills the object's 16 bytes once, in the constructor, from the replacement source if one is set
 * and otherwise from libuuid.
 */
#include "Listernak/Common/MacUtilities/CFUUIDFactory.h"

#include <uuid/uuid.h>

#include <algorithm>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "platform/cf/CFRuntime.h"

namespace {
constexpr const char* kThrowSourceName = "Common/MacUtilities/CFUUIDFactory";
}  // namespace

namespace MacUtilities {

namespace {
// Shared by all factories; empty selects the random source.
CFUUIDFactory::Source gSource;
}

void CFUUIDFactory::SetSourceForTesting(Source source) { gSource = std::move(source); }

CFUUIDFactory::CFUUIDFactory() {
    if (gSource) {
        // Replacement bytes skip the null check below.
        bytes_ = gSource();
        return;
    }
    uuid_t id;
    uuid_generate_random(id);
    std::copy(std::begin(id), std::end(id), bytes_.begin());
    if (uuid_is_null(id) != 0) THROW_ERROR_CODE(memFullErr);
}

}  // namespace MacUtilities
