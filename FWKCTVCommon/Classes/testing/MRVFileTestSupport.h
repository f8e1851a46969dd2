// Support of the address-book file tests: a scratch folder per test, whole-file reads and
// writes, Debian's python3 as an independent reader, and a builder of PC-fax file bytes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/testing/ShellCommand.h"

namespace mrv_files_test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder below the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mrvfilesXXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readText(const std::string& path) {
    const Bytes bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    writeBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The standard output of `python3 -c script args...`; the exit status in *status.
inline std::string runPython(const std::string& script, const std::vector<std::string>& args,
                             int* status = nullptr) {
    const char* python = std::getenv("MFP_PYTHON3");
    std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " -c '";
    for (const char c : script) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
    for (const auto& a : args) command += " '" + a + "'";
    auto result = shell_test::runCommand(command);
    if (status != nullptr) *status = result.status;
    return std::move(result.output);
}

// PC-fax file bytes: 16-bit little-endian units.
struct GADBytes {
    Bytes bytes;
    GADBytes& word(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    GADBytes& text(std::u16string_view units) {
        for (const char16_t u : units) word(u);
        return *this;
    }
    GADBytes& sep() { return word(3); }
    GADBytes& end() { return word(4); }
    GADBytes& seconds(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    GADBytes& header(std::u16string_view text = u"KORVALEN_AIO_ADDRESS_BOOK_1000") {
        return this->text(text).end();
    }
    // A whole GAD_IND record.
    GADBytes& entry(std::uint16_t number, std::u16string_view name, std::u16string_view fax,
                    std::uint64_t when = 0) {
        word(1).word(number).sep().text(name).sep().text(fax).sep().sep().sep();
        return word(0).sep().seconds(when).sep().sep().end();
    }
    // A whole GAD_GRP record with the given member count and numbers.
    GADBytes& group(std::uint16_t number, std::u16string_view name, std::uint16_t count,
                    std::initializer_list<std::uint16_t> members) {
        word(2).word(number).sep().text(name).sep().seconds(0).sep().word(count).sep();
        for (const auto m : members) word(m);
        return sep().end();
    }
};

}  // namespace mrv_files_test
