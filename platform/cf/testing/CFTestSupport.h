// Test support for code over the object runtime: owned references, scratch folders and the
// output of oracle commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/cf/CFRuntime.h"

namespace cftest {

struct Releaser {
    void operator()(const void* object) const {
        if (object != nullptr) CFRelease(object);
    }
};
template <class T>
using Owned = std::unique_ptr<std::remove_pointer_t<T>, Releaser>;

template <class T>
Owned<T> own(T ref) {
    return Owned<T>(ref);
}

// A UTF-8 string (owned).
Owned<CFStringRef> str(const std::string& utf8);
std::string utf8(CFStringRef string);
std::vector<UInt8> bytes(CFDataRef data);

// The standard output of a shell command, with its input written to a file first when given.
std::string run(const std::string& command, const std::string* input = nullptr);

// A fresh folder under the system temporary folder, removed with its contents afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& contents);
std::string readFile(const std::string& path);

}  // namespace cftest
