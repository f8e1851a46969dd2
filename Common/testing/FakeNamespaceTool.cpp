/*
 * Gives a test its own install root under /tmp, points MFP_INSTALL_ROOT at it and routes the
 * system log into a recorder for as long as the object lives. A test calls install() to put a
 * script where tool() points, runs the code under test, then counts the script's runs and the
 * recorded log lines.
 */
#include "Common/testing/FakeNamespaceTool.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

namespace mrvtest {

FakeNamespaceTool::FakeNamespaceTool() {
    char tmpl[] = "/tmp/mrv_ns_XXXXXX";
    // mkdtemp() writes the final name into tmpl, which is why it is an array; on failure root_
    // stays empty and the destructor removes nothing.
    if (::mkdtemp(tmpl) != nullptr) root_ = tmpl;
    ::setenv("MFP_INSTALL_ROOT", root_.c_str(), 1);
    platform::setSystemLogForTesting(&log_);
}

FakeNamespaceTool::~FakeNamespaceTool() {
    platform::setSystemLogForTesting(nullptr);
    ::unsetenv("MFP_INSTALL_ROOT");
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path FakeNamespaceTool::tool() const {
    return std::filesystem::path(root_) / "Utilities/gantrel.app/Contents/MacOS/Gantrel";
}

void FakeNamespaceTool::install(const std::string& script, mode_t mode) const {
    std::filesystem::create_directories(tool().parent_path());
    // The temporary stream closes at the end of this statement, so the script is complete before
    // its mode is set.
    std::ofstream(tool()) << "#!/bin/sh\n" << script << "\n";
    ::chmod(tool().c_str(), mode);
}

int FakeNamespaceTool::runs() const {
    std::ifstream file(tool().string() + ".runs");
    int n = 0;
    for (std::string line; std::getline(file, line);) ++n;
    return n;
}

int FakeNamespaceTool::linesWith(const std::string& text) const {
    int n = 0;
    for (const auto& e : log_.entries()) n += e.text.find(text) != std::string::npos;
    return n;
}

}  // namespace mrvtest
