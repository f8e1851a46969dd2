// Fixtures of the print tests: the test PPD and a temporary user library folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform::print::testsupport {

// The value of `key` in an option dump's "key<TAB>value" lines; "<none>" when it has none.
inline std::string dumpedOption(const std::string& dump, const std::string& key) {
    const std::string line = "\n" + key + "\t";
    const auto at = ("\n" + dump).find(line);
    if (at == std::string::npos) return "<none>";
    const auto from = at + line.size() - 1;
    return dump.substr(from, dump.find('\n', from) - from);
}

inline std::string basicPPD() {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/print/basic.ppd";
}

// Points XDG_DATA_HOME at a fresh folder for the test's lifetime.
class TemporaryUserLibrary {
public:
    TemporaryUserLibrary() {
        char pattern[] = "/tmp/mfp-print-user-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old != nullptr) previous_ = old;
        hadPrevious_ = old != nullptr;
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    ~TemporaryUserLibrary() {
        if (hadPrevious_) {
            ::setenv("XDG_DATA_HOME", previous_.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TemporaryUserLibrary(const TemporaryUserLibrary&) = delete;
    TemporaryUserLibrary& operator=(const TemporaryUserLibrary&) = delete;
    const std::string& folder() const { return folder_; }

private:
    std::string folder_, previous_;
    bool hadPrevious_ = false;
};

}  // namespace platform::print::testsupport
