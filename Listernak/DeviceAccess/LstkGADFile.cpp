// The PC-fax file functions of the flat interface.
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Listernak/DeviceAccess/CheckModification.h"
#include "Listernak/DeviceAccess/GADFile.h"
#include "Listernak/DeviceAccess/GADFileIds.h"
#include "Listernak/DeviceAccess/LstkFileBytes.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/MyFaxMerge.h"
#include "platform/cf/CFText.h"
#include "platform/paths/InstallPaths.h"

namespace Lstk {
namespace {

// The model folder below the user's Library.
constexpr const char* kModelFolder = "/Application Support/KORVALEN/Tessaline RK730 tq";
// Replaces the default limits while a file is read for appending; no record count held in an int32
// can exceed it.
constexpr std::int32_t kUnlimited = INT32_MAX;

std::optional<std::string> FileDirectory() {
    const std::string library = platform::paths::userLibraryFolder();
    if (library.empty()) {
        LSTK_LOG(kLogGADSevere, "LstkGADFile_GetFileDirectory: can't find user directory.\n");
        return std::nullopt;
    }
    // The effective user's account must have a non-empty name for a path to be given, though the
    // name does not become part of it.
    const passwd* user = ::getpwuid(::geteuid());
    if (user == nullptr || user->pw_name == nullptr || *user->pw_name == 0) {
        LSTK_LOG(kLogGADSevere, "LstkGADFile_GetFileDirectory: can't get user name.\n");
        return std::nullopt;
    }
    return library + kModelFolder;
}

bool HasPXDExtension(const char* name) {
    const std::size_t length = std::strlen(name);
    // The length test comes first so that name + length - 4 cannot point before the string. For
    // "a.PXD", length 5, the comparison starts at offset 1 and matches regardless of case; a name
    // of just ".pxd" matches as well.
    return length >= 4 && ::strcasecmp(name + length - 4, ".pxd") == 0;
}

// The names of the folder's ".pxd" entries (not folders), each followed by a NUL.
std::optional<std::string> ListPXDFiles(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        LSTK_LOG(kLogGADFailure, "LstkGADFile_GetFileList: can't get directory's FSRef.\n");
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) {
        LSTK_LOG(kLogGADFailure, "LstkGADFile_GetFileList: not directory.\n");
        return std::nullopt;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    std::string list;
    // A folder that exists but cannot be opened gives an empty list, unlike the missing folder
    // above, which gives no value.
    if (dir == nullptr) return list;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!HasPXDExtension(entry->d_name)) continue;
        struct stat entryInfo {};
        const std::string path = folder + "/" + entry->d_name;
        // stat follows links, so a link to a folder is skipped too. An entry whose stat fails,
        // such as a dangling link, stays in the list.
        if (::stat(path.c_str(), &entryInfo) == 0 && S_ISDIR(entryInfo.st_mode)) continue;
        list += entry->d_name;
        // The NUL becomes part of the string: "a.pxd" and "b.pxd" give 12 characters, so the size,
        // not the first NUL, marks the end.
        list += '\0';
    }
    return list;
}

// Writing back what was read of a damaged file would drop every record after the damage.
std::uint32_t DamagedFile(const char* operation) {
    LSTK_LOG(kLogGADFailure, "%s: the file has a damaged record; it is left as it is.\n",
             operation);
    return LSTKERR_FILE_FORMAT;
}

// Three-way update: oldData is what the caller started from, newData what it wants, and the file's
// present content is the third side. Each early return leaves outNewData untouched, and nothing is
// written before the read, the damage check and the merge are done.
std::uint32_t UpdateFile(const std::string& path, const LSTKDATA* oldData, const LSTKDATA& newData,
                         LSTKDATA& outNewData, std::uint32_t flags) {
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Update: file \"%s\"\n", path.c_str());
    // With 0x40 set, newData is ignored and the call only re-reads the file.
    if ((flags & 0x40) == 0) {
        LSTK_LOG(kLogGADProgress, "LstkGADFile_Update: creating data.\n");
        LSTKDATA current;
        LSTK_LOG(kLogGADProgress, "LstkGADFile_Update: reading.\n");
        bool complete = true;
        if (const std::uint32_t status = GADFileRead(path, current, &complete)) return status;
        if (!complete) return DamagedFile("LstkGADFile_Update");
        LSTK_LOG(kLogGADProgress, "LstkGADFile_Update: checking modification.\n");
        const LSTKDATA none;
        // Without old data, an empty set is the base of the comparison.
        const LSTKDATA& old = oldData != nullptr ? *oldData : none;
        ModifiedParts parts;
        // The question is asked below, for an entry both changed, not for the whole file.
        if (const std::uint32_t status = CheckModification(
                old, newData, current, flags & ~kFlagAskBeforeOverwrite, true, parts)) {
            return status;
        }
        // A file only another writer changed keeps that writer's entries; one both changed
        // keeps that writer's changes to the entries the caller left alone.
        if (parts.fax) {
            const MyFaxMerge merge = MergeMyFax(old, newData, current);
            // The question is put only when a conflict exists and the flag asks for it; without
            // the flag the merge is written as it is. A refusal returns before the write, so the
            // file keeps its content.
            if (merge.conflict && (flags & kFlagAskBeforeOverwrite) != 0 && !ConfirmOverwrite())
                return LSTKERR_CANCEL;
            LSTK_LOG(kLogGADProgress, "LstkGADFile_Update: writing.\n");
            if (const std::uint32_t status = GADFileWrite(path, merge.merged)) return status;
        }
    }
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Update: re-reading.\n");
    // Reached also when nothing was written, so the caller receives the file's present content,
    // including entries from other writers.
    const std::uint32_t status = GADFileRead(path, outNewData);
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Update: completed with status %08x.\n", status);
    return status;
}

// The file is read without limits, so that all of it is written back; the default limits
// bound only what is appended.
std::uint32_t AddToFile(const std::string& path, const LSTKDATA& add) {
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Add: file \"%s\"\n", path.c_str());
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Add: creating data.\n");
    LSTKDATA file;
    // The defaults are saved before the lines below overwrite them, because the two append steps
    // still need them.
    const std::int32_t entryLimit = file.Limit<tag_LSTK_MYFAX>();
    const std::int32_t groupLimit = file.Limit<tag_LSTK_MYFAX_GROUP>();
    file.Limit<tag_LSTK_MYFAX>() = kUnlimited;
    file.Limit<tag_LSTK_MYFAX_GROUP>() = kUnlimited;
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Add: reading.\n");
    bool complete = true;
    if (const std::uint32_t status = GADFileRead(path, file, &complete)) return status;
    if (!complete) return DamagedFile("LstkGADFile_Add");

    LSTK_LOG(kLogGADProgress, "LstkGADFile_Add: appending myFax data.\n");
    // Shared by both append steps: entries go first so that the group step can use the ids
    // recorded here.
    SubstitutedIds substitutions;
    const std::uint32_t entries = MyFaxArray::Append(
        file.Records<tag_LSTK_MYFAX>(), add.Records<tag_LSTK_MYFAX>(), entryLimit, substitutions);
    // A duplicate abandons the whole addition before anything is written. Any other failure status
    // does not stop it: the groups are still appended and the file is written.
    if (entries == LSTKERR_DUPLICATE) {
        LSTK_LOG(kLogGADFailure, "LstkGADFile_Add: duplicated myFax data exists.\n");
        return LSTKERR_DUPLICATE;
    }
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Add: appending myFaxGroup data.\n");
    const std::uint32_t groups =
        AppendMyFaxGroups(file.Records<tag_LSTK_MYFAX_GROUP>(), add.Records<tag_LSTK_MYFAX_GROUP>(),
                          groupLimit, substitutions);
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Add: writing.\n");
    std::uint32_t status = GADFileWrite(path, file);
    // A write failure takes precedence, then the entry status, then the group status. An error
    // from either append step can therefore be returned although the file has been replaced.
    if (status == LSTKERR_NOERR) status = entries != LSTKERR_NOERR ? entries : groups;
    LSTK_LOG(kLogGADProgress, "LstkGADFile_Add: completed with status %08x.\n", status);
    return status;
}

}  // namespace
}  // namespace Lstk

extern "C" {

CFStringRef LstkGADFile_GetFileDirectory(void) {
    return Lstk::RunInObjectFrame<CFStringRef>("LstkGADFile_GetFileDirectory", [] {
        return platform::cf::createString(Lstk::FileDirectory());
    });
}

CFStringRef LstkGADFile_GetFileList(void) {
    return Lstk::RunInObjectFrame<CFStringRef>("LstkGADFile_GetFileList", []() -> CFStringRef {
        const std::optional<std::string> folder = Lstk::FileDirectory();
        if (!folder) return nullptr;
        return platform::cf::createString(Lstk::ListPXDFiles(*folder));
    });
}

uint32_t LstkGADFile_Read(CFStringRef path, LSTKDATA* out) {
    return Lstk::RunInFrame([&]() -> std::uint32_t {
        // Null arguments are told apart, the path first: no path is LSTKERR_PARAM, no data is
        // LSTKERR_NULL_DATA.
        if (path == nullptr) return LSTKERR_PARAM;
        if (out == nullptr) return LSTKERR_NULL_DATA;
        const auto file =
            Lstk::PathText(path, "GADFileRead: bad file path string.", Lstk::kLogGADFailure);
        return file ? Lstk::GADFileRead(*file, *out) : std::uint32_t{LSTKERR_PARAM};
    });
}

uint32_t LstkGADFile_Write(CFStringRef path, const LSTKDATA* data) {
    return Lstk::RunInFrame([&]() -> std::uint32_t {
        if (path == nullptr) return LSTKERR_PARAM;
        if (data == nullptr) return LSTKERR_NULL_DATA;
        const auto file =
            Lstk::PathText(path, "GADFileWrite: bad file path string.", Lstk::kLogGADFailure);
        if (!file) return LSTKERR_PARAM;
        const std::filesystem::path folder = std::filesystem::path(*file).parent_path();
        // A bare file name has an empty parent, so there is nothing to create. Otherwise missing
        // parents are made; a failure throws filesystem_error, which the frame turns into
        // LSTKERR_OTHER.
        if (!folder.empty()) std::filesystem::create_directories(folder);
        return Lstk::GADFileWrite(*file, *data);
    });
}

uint32_t LstkGADFile_Update(CFStringRef path, const LSTKDATA* oldData, const LSTKDATA* newData,
                            LSTKDATA* outNewData, uint32_t flags) {
    return Lstk::RunInFrame([&]() -> std::uint32_t {
        if (path == nullptr) return LSTKERR_PARAM;
        // oldData may be null, which UpdateFile takes as an empty base; the other two are
        // required.
        if (newData == nullptr || outNewData == nullptr) return LSTKERR_NULL_DATA;
        const auto file =
            Lstk::PathText(path, "LstkGADFile_Update: bad file path string.", Lstk::kLogGADFailure);
        return file ? Lstk::UpdateFile(*file, oldData, *newData, *outNewData, flags)
                    : std::uint32_t{LSTKERR_PARAM};
    });
}

uint32_t LstkGADFile_Add(CFStringRef path, const LSTKDATA* add) {
    return Lstk::RunInFrame([&]() -> std::uint32_t {
        if (path == nullptr) return LSTKERR_PARAM;
        if (add == nullptr) return LSTKERR_NULL_DATA;
        const auto file =
            Lstk::PathText(path, "LstkGADFile_Add: bad file path string.", Lstk::kLogGADFailure);
        return file ? Lstk::AddToFile(*file, *add) : std::uint32_t{LSTKERR_PARAM};
    });
}

}  // extern "C"
