// The job's file names: a time-stamp base shared by the job's files, the final names in the
// output folder, the temporary page files in the user's private temporary folder, the moves
// into place (a copy where the output folder is on another file system) and the JPEG quality.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"
#include "Vantriel/ScanToPC/MRVScanToPCController.h"
#include "platform/clock/Clock.h"
#include "platform/paths/InstallPaths.h"

using Utility = comKorvalenNdLoomfieldScannerMRVUtility;

namespace {

constexpr int kNameBaseTries = 11;
// Names tried for one temporary page file before the page fails.
constexpr int kTemporaryNameTries = 1000;
constexpr std::size_t kCopyBufferBytes = 1 << 16;

std::string timeText(bool withMilliseconds) {
    const auto& clock = platform::clock();
    const auto local = clock.toLocal(clock.now());
    char text[32];
    if (withMilliseconds)
        std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d%03d", local.year % 100,
                      local.month, local.day, local.hour, local.minute, local.second,
                      local.millisecond);
    else
        std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", local.year % 100, local.month,
                      local.day, local.hour, local.minute, local.second);
    return text;
}

// A real directory (not a link) made with mode 0700 when missing.
bool privateSubfolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Fails (EEXIST) on a name taken meanwhile instead of replacing that file.
bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on a taken name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

bool copyAll(int from, int to) {
    std::vector<char> buffer(kCopyBufferBytes);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
    }
}

// A new hidden file beside `final` holding the whole of `from`, on the disk; none (and no
// file left) when the copy fails.
std::optional<std::string> copyBeside(const std::string& from, const std::string& final) {
    const int source = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return std::nullopt;
    const auto slash = final.find_last_of('/') + 1;
    const std::string stem = final.substr(0, slash) + "." + final.substr(slash) + ".part";
    for (int n = 0; n < kTemporaryNameTries; ++n) {
        std::string path = stem + std::to_string(n);
        const int target =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (target < 0 && errno == EEXIST) continue;
        if (target < 0) break;
        bool copied = copyAll(source, target) && ::fsync(target) == 0;
        copied = ::close(target) == 0 && copied;
        ::close(source);
        if (copied) return path;
        MRV_LOG_ERRORF("copy into the output folder failed: %s", path.c_str());
        ::unlink(path.c_str());
        return std::nullopt;
    }
    ::close(source);
    return std::nullopt;
}

}  // namespace

void MRVScanToPCController::sleep(std::chrono::duration<double> time) const {
    if (sleeper_)
        sleeper_(time);
    else
        std::this_thread::sleep_for(time);
}

// Device text in a file name: no separator, NUL or control character, and never "." or "..",
// so the name stays one entry of the output folder.
std::string MRVScanToPCController::sanitizedNamePart(const std::string& text) const {
    if (text == "." || text == "..") return {};
    std::string out = text;
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 0x20 || byte == 0x7F) c = '_';
    }
    return out;
}

bool MRVScanToPCController::SetupFileNameBase() {
    for (int tries = 0; tries < kNameBaseTries; ++tries) {
        if (tries > 0) sleep(std::chrono::seconds(1));
        mFileNameBase_ = timeText(false);
        if (mFileNameBase_.empty()) return false;
        if (!Utility::FileExist(GetFile(1))) return true;
    }
    return false;
}

std::string MRVScanToPCController::GetFile(std::int32_t number) const {
    const std::string adding = sanitizedNamePart(mAddingString_);
    std::string name;
    switch (mFileNameType_) {
        case 2:
            name = mFileNameBase_ + "_" + adding;
            break;
        case 1:
            name = adding + "_" + mFileNameBase_;
            break;
        default:
            name = "img-" + mFileNameBase_;
            break;
    }
    if (!mMultiPage_) {
        char numberText[16];
        std::snprintf(numberText, sizeof numberText, "-%04d", number);
        name += numberText;
    }
    name += ".";
    name += mFileExt_;
    return mOutputDirPath_ + "/" + name;
}

std::string MRVScanToPCController::getOutputFilePath() { return GetFile(++mCurrentFileIndex_); }

std::optional<std::string> MRVScanToPCController::getTempFilePathForWriting() {
    if (mOutputDirPathForTempFile_.empty() || !Utility::FolderExist(mOutputDirPathForTempFile_)) {
        mOutputDirPathForTempFile_.clear();
        const auto base = platform::paths::privateTemporaryFolder();
        if (!base) {
            MRV_LOG_ERROR("no private temporary folder");
            return std::nullopt;
        }
        const std::string folder = *base + "/TemporaryItems";
        if (!privateSubfolder(folder)) {
            MRV_LOG_ERRORF("temporary folder unusable: %s", folder.c_str());
            return std::nullopt;
        }
        mOutputDirPathForTempFile_ = folder;
    }
    const std::string stamp = timeText(true);
    for (int n = 0; n < kTemporaryNameTries; ++n) {
        const std::string path =
            mOutputDirPathForTempFile_ + "/TempFile_" + stamp + "_" + std::to_string(n);
        // Taken only when this call made it: a planted file or link is never used.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            MRV_LOG_DEBUGF("write to temp file: %s", path.c_str());
            return path;
        }
        if (errno != EEXIST && errno != ELOOP) break;
    }
    MRV_LOG_ERROR("no temporary page file could be created");
    return std::nullopt;
}

bool MRVScanToPCController::moveIntoPlace(const std::string& temporary, const std::string& final) {
    if (renameNoReplace(temporary, final)) return true;
    if (errno != EXDEV) return false;
    // The output folder is on another file system: a whole copy beside the final name takes
    // it in one rename, so the folder never shows a partial file under that name.
    const auto copy = copyBeside(temporary, final);
    if (!copy) return false;
    if (!renameNoReplace(*copy, final)) {
        ::unlink(copy->c_str());
        return false;
    }
    ::unlink(temporary.c_str());
    return true;
}

std::uint32_t MRVScanToPCController::GetJPEGQuality() const {
    const bool low = mResolutionX_ == 200 || mResolutionX_ == 300;
    const bool high = mResolutionX_ == 400 || mResolutionX_ == 600;
    if (!low && !high) return 75;
    switch (mFileCompression_) {
        case 16:
            return low ? 30 : 40;
        case 17:
            return low ? 75 : 80;
        case 18:
            return 95;
        default:
            return 75;
    }
}

void MRVScanToPCController::deleteTemporaryFiles() {
    for (const auto& path : saveTempFileList_)
        if (Utility::FileExist(path)) Utility::DeleteFileOrFolder(path);
}

void MRVScanToPCController::setSettingsForTesting(const TestSettings& settings) {
    mFileType_ = settings.fileType;
    mFileExt_ = settings.fileExt;
    mMultiPage_ = settings.multiPage;
    mResolutionX_ = mResolutionY_ = settings.resolution;
    mFileCompression_ = settings.compression;
    mFileNameType_ = settings.fileNameType;
    mAddingString_ = settings.addingString;
    mBrightness_ = settings.brightness;
    mContrastType_ = settings.contrast;
    mFrameRemovalH_ = settings.frameH;
    mFrameRemovalV_ = settings.frameV;
    mInnerFrameRemovel_ = settings.inner;
}
