// Path-based file references: shared by the file calls and the folder look-up.
#pragma once

#include <string>

#include "platform/cf/CFRuntime.h"

namespace cfimpl {
// The File Manager code of an errno value.
OSErr fileManagerError(int error);
// Stores an absolute path in a reference; paramErr when it does not fit or is not absolute.
OSErr makeRef(const std::string& path, FSRef* ref);
inline std::string pathOf(const FSRef& ref) { return std::string(ref.path); }
}  // namespace cfimpl
