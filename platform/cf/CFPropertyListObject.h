// Property-list values as runtime objects, for the bundle code.
#pragma once

#include "platform/cf/CFRuntime.h"
#include "platform/plist/PlistValue.h"

namespace cfimpl {
// A new object (caller owns); nullptr when out of memory.
CFPropertyListRef newObjectFromPlist(const platform::PlistValue& value, bool mutableContainers);
}  // namespace cfimpl
