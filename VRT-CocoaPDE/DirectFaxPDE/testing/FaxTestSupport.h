// Small helpers of the fax panel's tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "platform/syslog/SystemLog.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_::testing {

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool hasLogLine(const platform::RecordingSystemLog& log, const std::string& line) {
    for (const auto& entry : log.entries()) {
        if (entry.text == line) return true;
    }
    return false;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_::testing
