/*
 * Converts between runtime objects and standard C++ types for tests, and gives them files, scratch
 * folders and shell output to compare against. Failure to create a temporary file or folder is
 * thrown as a runtime_error, which fails the test at once.
 */
#include "platform/cf/testing/CFTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/testing/ShellCommand.h"

namespace cftest {

// The length is passed explicitly, so text with embedded NUL characters is not cut short.
Owned<CFStringRef> str(const std::string& utf8) {
    return own(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                       static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8,
                                       false));
}

std::string utf8(CFStringRef string) {
    CFIndex size = 0;
    const CFRange all = CFRangeMake(0, CFStringGetLength(string));
    // The first pass has no buffer and only measures the size in bytes; the second fills a string
    // of exactly that size.
    CFStringGetBytes(string, all, kCFStringEncodingUTF8, '?', false, nullptr, 0, &size);
    std::string text(static_cast<std::size_t>(size), '\0');
    CFStringGetBytes(string, all, kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(text.data()), size, nullptr);
    return text;
}

std::vector<UInt8> bytes(CFDataRef data) {
    const UInt8* p = CFDataGetBytePtr(data);
    return std::vector<UInt8>(p, p + CFDataGetLength(data));
}

std::string run(const std::string& command, const std::string* input) {
    std::string full = command;
    std::string inputPath;
    if (input != nullptr) {
        char name[] = "/tmp/cftest-input-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) throw std::runtime_error("mkstemp");
        // mkstemp has already created the file under a unique name; only the name is needed, since
        // writeFile reopens it.
        close(fd);
        inputPath = name;
        writeFile(inputPath, *input);
        // Appended at the end, so in a pipeline the redirection applies to the last command.
        full += " < " + inputPath;
    }
    std::string output = shell_test::commandOutput(full);
    if (!inputPath.empty()) std::remove(inputPath.c_str());
    return output;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real name.
    std::string name = (std::filesystem::temp_directory_path() / "cftest-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
}

ScratchFolder::~ScratchFolder() {
    // The overload taking an error code does not report failures by throwing, which would be fatal
    // in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads raw characters without skipping white space. A file that cannot be opened gives an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace cftest
