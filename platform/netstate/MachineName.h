// The computer's name as people read it: "PRETTY_HOSTNAME" of /etc/machine-info when it is set,
// else the host name.
#pragma once

#include <optional>
#include <string>

namespace platform {

// None when neither can be read.
std::optional<std::string> CSCopyMachineName(
    const std::string& machineInfoPath = "/etc/machine-info");

}  // namespace platform
