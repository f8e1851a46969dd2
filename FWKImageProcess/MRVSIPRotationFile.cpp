/*
 * Collects a page in a newly created temporary file and maps it for reading. The order is create,
 * any number of writes, then mapPage, which closes the stream so that later writes return false.
 * The mapped bytes stay valid until the object is destroyed.
 */
#include "FWKImageProcess/MRVSIPRotationFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths/InstallPaths.h"

namespace {

// Names in use by jobs running now; the search stops well before it could loop for long.
constexpr int kMaxNameAttempts = 1000;

}  // namespace

MRVSIPRotationFile::~MRVSIPRotationFile() {
    if (map_ != nullptr) ::munmap(map_, mapLength_);
    if (stream_ != nullptr) std::fclose(stream_);
    // The path is set only once create has succeeded, so a file belonging to another job is not
    // removed.
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool MRVSIPRotationFile::create() {
    const auto folder = platform::paths::privateTemporaryFolder();
    if (!folder) return false;
    for (int n = 0; n < kMaxNameAttempts; ++n) {
        std::string candidate = *folder + "/rotateTmp_" + std::to_string(n) + ".data";
        const int fd =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // O_EXCL refuses a name already taken, and the next number is tried; other errors end
            // the search.
            if (errno == EEXIST) continue;
            return false;
        }
        stream_ = ::fdopen(fd, "w+");
        if (stream_ == nullptr) {
            ::close(fd);
            ::unlink(candidate.c_str());
            return false;
        }
        path_ = std::move(candidate);
        return true;
    }
    return false;
}

bool MRVSIPRotationFile::write(const std::uint8_t* data, std::uint64_t length) {
    if (stream_ == nullptr) return false;
    // Flushing each time lets a full disk show in this call instead of at a later one.
    return std::fwrite(data, 1, length, stream_) == length && std::fflush(stream_) == 0;
}

const std::uint8_t* MRVSIPRotationFile::mapPage(std::uint64_t length) {
    // A repeated call returns the first mapping, whatever length it asks for.
    if (map_ != nullptr) return static_cast<const std::uint8_t*>(map_);
    if (path_.empty() || length == 0) return nullptr;
    if (stream_ != nullptr) {
        const bool flushed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!flushed) return nullptr;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    void* map = MAP_FAILED;
    // Mapping beyond the end of a short file can succeed and then crash on reading, so the size is
    // checked first.
    if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) >= length) {
        map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (map == MAP_FAILED) return nullptr;
    map_ = map;
    mapLength_ = length;
    return static_cast<const std::uint8_t*>(map_);
}
