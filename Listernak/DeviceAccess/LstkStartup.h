// The library's process-wide values, set by Lstk_Initialize and Lstk_SetHelpFileName.
#pragma once

#include "Listernak/DeviceAccess/LstkLogger.h"
#include "platform/cf/CFRuntime.h"

namespace Lstk {

// The identifier Lstk_Initialize looks the library's bundle up by.
#define LSTK_BUNDLE_IDENTIFIER "com.korvalen.nd.scan.tessalinerk730tq.Listernak"

// The library's bundle; NULL until Lstk_Initialize has found it.
CFBundleRef LstkBundle();
// The help folder's POSIX path given to Lstk_SetHelpFileName; NULL when none.
CFStringRef LstkHelpBookName();
// The library logger; null before the first Lstk_Initialize.
LstkLogger* LibraryLogger();

}  // namespace Lstk
