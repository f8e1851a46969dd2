// The release text of the system the plug-ins believe they run on. One setting for the whole
// system: $MFP_SYSTEM_RELEASE when set and non-empty, else "13.0.0", the newest release the
// print-dialog code knows. The Linux kernel's release is never used: "6.1" would read as a
// system older than every one the code supports.
#pragma once

#include <string>
#include <string_view>

namespace platform::identity {

inline constexpr std::string_view kDefaultSystemRelease = "13.0.0";

std::string systemRelease();

}  // namespace platform::identity
