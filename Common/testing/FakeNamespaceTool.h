// A temporary install root (MFP_INSTALL_ROOT) where tests install a scripted namespace tool,
// with the system log captured; both are put back when the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/syslog/SystemLog.h"

namespace mrvtest {

class FakeNamespaceTool {
public:
    FakeNamespaceTool();
    ~FakeNamespaceTool();
    FakeNamespaceTool(const FakeNamespaceTool&) = delete;
    FakeNamespaceTool& operator=(const FakeNamespaceTool&) = delete;

    const std::string& root() const { return root_; }
    // The bundle's executable under the root.
    std::filesystem::path tool() const;
    // Installs a shell script as the tool.
    void install(const std::string& script, mode_t mode = 0755) const;
    // Lines the script appended to tool() + ".runs".
    int runs() const;
    // Captured system-log lines that hold `text`.
    int linesWith(const std::string& text) const;
    platform::RecordingSystemLog& log() { return log_; }

private:
    std::string root_;
    platform::RecordingSystemLog log_;
};

}  // namespace mrvtest
