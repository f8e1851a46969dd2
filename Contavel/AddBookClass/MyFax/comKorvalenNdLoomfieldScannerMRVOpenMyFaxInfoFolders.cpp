// The sibling-model and former-maker folders: gathering their PC-fax files and links, and the
// refresh of the links to the current file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Contavel/AddBookClass/MyFax/MRVMyFaxFolders.h"
#include "Contavel/AddBookClass/MyFax/comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"
#include "platform/paths/InstallPaths.h"
#include "platform/text/Text.h"

namespace fs = std::filesystem;
using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Paths = std::vector<std::string>;

// Error lines under the name of the operation that was called, not of its helpers.
#define MYFAX_LOG_ERRORF(function, format, ...)                                            \
    ::writeLogBodyF(::kLogCategoryDevice, ::kLogLevelError, ::LogBodyTag::Error, function, \
                    __LINE__, format __VA_OPT__(, ) __VA_ARGS__)

namespace {

enum class Found { Nothing, Folder, Other };

// Whatever stands at the path, links followed.
Found whatIsAt(const std::string& path) {
    struct stat info {};
    // Any failure of stat counts as Nothing, so a link with a missing target or a path that may
    // not be searched looks the same as an empty place.
    if (::stat(path.c_str(), &info) != 0) return Found::Nothing;
    return S_ISDIR(info.st_mode) ? Found::Folder : Found::Other;
}

bool hasPCFaxExtension(const std::string& name) {
    const fs::path file(name);
    // A file called just ".pxd" has no extension by the rules of std::filesystem and is not
    // counted, while "a.PXD" is.
    if (!file.has_extension()) return false;
    return platform::text::caseInsensitiveCompare(file.extension().string(), ".pxd") == 0;
}

// Borrowed lists to append to; a null one means that this kind of entry is not wanted.
struct Entries {
    Paths* files;
    Paths* links;
};

// The PC-fax entries of a folder in listing order: links into `links` (none: skipped), regular
// files into `files`; folders and the rest are skipped.
void scanFolder(const char* function, const std::string& folder, Entries into) {
    std::error_code error;
    // Uses the forms that report through the error code instead of throwing. A folder that cannot
    // be read yields no entries, and an error on the way ends the scan but keeps what was gathered
    // so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!hasPCFaxExtension(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // lstat looks at the entry itself. With stat, a link to a PC-fax file would pass for a
        // regular file and end up in the wrong list.
        if (::lstat(path.c_str(), &info) != 0) {
            MYFAX_LOG_ERRORF(function, "can not get info NSURLIsSymbolicLinkKey of :%s",
                             path.c_str());
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            if (into.links != nullptr) into.links->push_back(path);
        } else if (S_ISREG(info.st_mode)) {
            if (into.files != nullptr) into.files->push_back(path);
        }
    }
}

// A sibling-model folder made when missing; false when it cannot be used.
bool prepareModelFolder(const char* function, const std::string& folder) {
    switch (whatIsAt(folder)) {
        case Found::Folder:
            return true;
        case Found::Other:
            MYFAX_LOG_ERRORF(function,
                             "ERROR: %s is not a folder but a file, must ignore this path",
                             folder.c_str());
            return false;
        case Found::Nothing:
            break;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    // The place is looked at again after the creation, so true is returned only when a folder
    // really stands there. The second wording of the reason covers the case where no error code
    // was set.
    if (error || whatIsAt(folder) != Found::Folder) {
        const std::string reason = error ? error.message() : std::string("not created");
        MYFAX_LOG_ERRORF(function, "ERROR: can not create device folder %s with error: %s",
                         folder.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// The user's Library, once the user is known to the user database.
std::optional<std::string> userLibraryOfLoginUser(const char* function) {
    const std::string library = platform::paths::userLibraryFolder();
    if (library.empty()) {
        MYFAX_LOG_ERRORF(function, "%s", "can't find user directory.");
        return std::nullopt;
    }
    // The login name is not used any further; only its absence matters.
    if (!mrvLoginNameOfRealUser()) {
        MYFAX_LOG_ERRORF(function, "%s", "can't get user name.");
        return std::nullopt;
    }
    return library;
}

// Unlike the sibling-model folders, these are never created: a missing one is passed over without
// a log line.
void scanFormerMakerFolders(const char* function, const std::string& library, Paths* files) {
    for (std::string_view below : kMRVFormerMakerFolders) {
        const std::string folder = library + "/" + std::string(below);
        switch (whatIsAt(folder)) {
            case Found::Nothing:
                continue;
            case Found::Other:
                MYFAX_LOG_ERRORF(function,
                                 "ERROR: %s is not a folder but a file, must ignore this path",
                                 folder.c_str());
                continue;
            case Found::Folder:
                // Links are left out here, so updateSymbolLinkToOtherDeviceFolderWithSelectedFile
                // never gets one from these folders to remove.
                scanFolder(function, folder, {files, nullptr});
                break;
        }
    }
}

// The first free name for the link in `folder`: the file's own, else "name(1).ext", "(2)", ...
std::string freeLinkName(const std::string& folder, const fs::path& file) {
    std::string name = file.filename().string();
    const std::string stem = file.stem().string();
    const std::string extension = file.extension().string();
    // Each try starts again from the stem, so the numbers do not pile up: with "Office.pxd" and
    // "Office(1).pxd" taken, the result is "Office(2).pxd".
    for (int counter = 1; whatIsAt(folder + "/" + name) != Found::Nothing; ++counter) {
        name = stem + "(" + std::to_string(counter) + ")" + extension;
    }
    return name;
}

}  // namespace

bool Info::getMyFaxFileFromOtherDevice_withCurrentMyFaxFiles_withSymbolicFiles(Paths* folders,
                                                                               Paths* files,
                                                                               Paths* links) {
    const char* function = __PRETTY_FUNCTION__;
    const auto editorFolder = Facade::LstkGADFile_GetFileDirectory();
    if (!editorFolder || editorFolder->empty()) {
        MRV_LOG_ERROR("LstkGADFile_GetFileDirectory return invalid info");
        return false;
    }
    // The sibling-model folders are looked for below the path left after the last two components
    // are taken off: "/r/m/f" gives "/r".
    const std::string root = mrvDeletingLastPathComponents(*editorFolder, 2);
    if (root.empty()) {
        MRV_LOG_ERROR("root folder to search for old device folder is invalid");
        return false;
    }
    for (std::string_view model : kMRVSiblingModelFolders) {
        const std::string folder = root + "/" + std::string(model);
        // One unusable folder does not fail the whole call. It is missing from `folders`, so no
        // link is made in it later.
        if (!prepareModelFolder(function, folder)) continue;
        if (folders != nullptr) folders->push_back(folder);
        scanFolder(function, folder, {files, links});
    }
    const auto library = userLibraryOfLoginUser(function);
    // Still a success: what was found in the sibling-model folders stands, and only the
    // former-maker folders go unsearched.
    if (!library) return true;
    scanFormerMakerFolders(function, *library, files);
    return true;
}

bool Info::updateSymbolLinkToOtherDeviceFolderWithSelectedFile(const std::string& path) {
    if (path.empty()) {
        MRV_LOG_ERROR("input param invalid");
        return false;
    }
    Paths folders, links;
    // Regular files are not asked for, so the lists hold only the folders to fill and the links to
    // clear. The call also creates missing model folders, which then get their link too.
    if (!getMyFaxFileFromOtherDevice_withCurrentMyFaxFiles_withSymbolicFiles(&folders, nullptr,
                                                                             &links)) {
        MRV_LOG_ERROR(
            "ERROR: getMyFaxFileFromOtherDevice can not read old's myfax information from "
            "harddisk");
        return false;
    }
    // The old links go first to free their names; otherwise a working link "Office.pxd" would push
    // the new one to "Office(1).pxd". A link that cannot be removed is logged and the work goes
    // on.
    for (const std::string& link : links) {
        if (::unlink(link.c_str()) != 0) {
            // Saved at once, because the calls made for the log line may change errno.
            const int error = errno;
            MRV_LOG_ERRORF("can not remove old symbolic file %s with error: %s", link.c_str(),
                           std::strerror(error));
        }
    }
    // With a slash at the end, filename() would be empty and the link would have no name of its
    // own. The size test keeps a lone "/" from being emptied.
    std::string target = path;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    const fs::path file(target);
    for (const std::string& folder : folders) {
        const std::string link = folder + "/" + freeLinkName(folder, file);
        // The link stores `path` exactly as given, and a relative one would be resolved from the
        // link's own folder, so callers need to pass an absolute path. symlink never replaces an
        // existing entry but fails instead.
        if (::symlink(path.c_str(), link.c_str()) != 0) {
            const int error = errno;
            MRV_LOG_ERRORF("createSymbolicLinkAtPath fail: %s", std::strerror(error));
        }
    }
    // Failures with single links are only logged, so true means that the folders were gone
    // through, not that each of them has its link.
    return true;
}
