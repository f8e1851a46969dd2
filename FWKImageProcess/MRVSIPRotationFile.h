// The temporary file that collects a turned device page until all of it has arrived, then
// gives it back mapped into memory. It lives in the user's private temporary folder and is
// removed when the object goes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class MRVSIPRotationFile {
public:
    MRVSIPRotationFile() = default;
    ~MRVSIPRotationFile();
    MRVSIPRotationFile(const MRVSIPRotationFile&) = delete;
    MRVSIPRotationFile& operator=(const MRVSIPRotationFile&) = delete;

    // Creates a new "rotateTmp_<n>.data" (never an existing file or a link); false when the
    // private folder is missing or no name could be taken.
    bool create();
    bool isOpen() const { return stream_ != nullptr; }
    const std::string& path() const { return path_; }
    // False when fewer bytes than given were written.
    bool write(const std::uint8_t* data, std::uint64_t length);
    // Closes the stream and maps the first `length` bytes; null when the file holds fewer.
    const std::uint8_t* mapPage(std::uint64_t length);

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    void* map_ = nullptr;
    std::uint64_t mapLength_ = 0;
};
