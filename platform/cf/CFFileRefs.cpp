// File references over POSIX paths, keeping the File Manager's result codes: fnfErr for a
// missing object, dupFNErr for a name in use, paramErr for bad arguments.
#include "platform/cf/CFFileRefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/cf/CFStringObject.h"
#include "platform/cf/CFURLObject.h"

// State of one directory listing between bulk calls. It has no destructor, so FSCloseIterator must
// close the stream before deleting the object. The container path is kept because readdir gives
// bare names, from which full paths are rebuilt.
struct FSIteratorObject {
    std::string container;
    DIR* directory = nullptr;
};

namespace {

// The finder information (file type and creator) lives in an extended attribute.
constexpr const char* kFinderInfoAttribute = "user.mfp.finderinfo";
// Seconds from 1904-01-01, where the File Manager's dates count from, to 1970-01-01.
constexpr UInt64 kSeconds1904To1970 = 2082844800ull;
constexpr SInt16 kRootVolume = -100;

// Works on the text alone: "/a/b" gives "/a", while "/a" and "/" both give "/", so the root is its
// own parent. A trailing slash would count as an empty last component, so paths must come without
// one.
std::string parentPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return path == "/" ? "/" : path.substr(slash + 1);
}

// A name of one path component from UTF-16 units; none when it holds "/" or NUL, or is "."/"..".
std::optional<std::string> componentName(CFIndex length, const UniChar* units) {
    // The limit counts UTF-16 units. 255 units can become up to 765 bytes of UTF-8, so the file
    // system may still refuse an accepted name, which then comes back as bdNamErr.
    if (length <= 0 || length > 255 || units == nullptr) return std::nullopt;
    const std::u16string text(reinterpret_cast<const char16_t*>(units), length);
    for (const char16_t u : text) {
        if (u == u'/' || u == 0) return std::nullopt;
    }
    std::string name = cfimpl::utf8FromUtf16Lossy(text);
    if (name == "." || name == "..") return std::nullopt;
    return name;
}

std::optional<std::string> childPath(const FSRef* parent, CFIndex length, const UniChar* units) {
    if (parent == nullptr) return std::nullopt;
    auto name = componentName(length, units);
    if (!name) return std::nullopt;
    const std::string folder = cfimpl::pathOf(*parent);
    // The root is turned into an empty text first, or its children would get "//name".
    return (folder == "/" ? "" : folder) + "/" + *name;
}

bool statPath(const std::string& path, struct stat& st) {
    // stat describes what a link points to; lstat steps in for a link with no target, so that it
    // still counts as an object. If both fail, errno is the one from lstat.
    return stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0;
}

void fillName(const std::string& path, HFSUniStr255* name) {
    if (name == nullptr) return;
    // A failed conversion gives an empty name. Readers must go by length, since no terminator is
    // written and units past the length keep their old content.
    auto units = cfimpl::utf16FromUtf8(lastComponent(path)).value_or(u"");
    name->length = static_cast<UInt16>(std::min<std::size_t>(units.size(), 255));
    std::memcpy(name->unicode, units.data(), name->length * sizeof(UniChar));
}

void fillSpec(const std::string& path, FSSpec* spec) {
    if (spec == nullptr) return;
    std::memset(spec, 0, sizeof *spec);
    cfimpl::makeRef(parentPath(path), &spec->parent);
    const std::string name = lastComponent(path);
    std::memcpy(spec->name, name.data(), std::min<std::size_t>(name.size(), 255));
}

void fillInfo(const std::string& path, const struct stat& st, FSCatalogInfo* info) {
    if (info == nullptr) return;
    // What cannot be read below stays zero, such as the parent's ID when its stat fails or the
    // finder information when the file has no such attribute.
    std::memset(info, 0, sizeof *info);
    info->nodeFlags = S_ISDIR(st.st_mode) ? kFSNodeIsDirectoryMask : 0;
    info->volume = kRootVolume;
    // The inode number serves as the node ID, cut to its low 32 bits; FSCreateDirectoryUnicode
    // derives newDirID the same way.
    info->nodeID = static_cast<UInt32>(st.st_ino);
    struct stat parent{};
    if (stat(parentPath(path).c_str(), &parent) == 0) {
        info->parentDirID = static_cast<UInt32>(parent.st_ino);
    }
    info->contentModDate.seconds = static_cast<UInt64>(st.st_mtim.tv_sec) + kSeconds1904To1970;
    // Nanoseconds become 65536ths of a second: 500000000 gives 32768, and the largest, 999999999,
    // gives 65535, which still fits 16 bits.
    info->contentModDate.fraction = static_cast<UInt16>(st.st_mtim.tv_nsec * 65536.0 / 1e9);
    info->dataLogicalSize = S_ISREG(st.st_mode) ? static_cast<UInt64>(st.st_size) : 0;
    if (S_ISREG(st.st_mode)) {
        getxattr(path.c_str(), kFinderInfoAttribute, info->finderInfo, 8);
    }
}

// Serves both FSGetCatalogInfo and the bulk listing. The stat comes first, so its failure leaves
// the outputs as they were; each output may be null.
OSErr catalogInfo(const std::string& path, FSCatalogInfo* info, HFSUniStr255* name, FSSpec* spec,
                  FSRef* parent) {
    struct stat st{};
    if (!statPath(path, st)) return cfimpl::fileManagerError(errno);
    fillInfo(path, st, info);
    fillName(path, name);
    fillSpec(path, spec);
    if (parent != nullptr) cfimpl::makeRef(parentPath(path), parent);
    return noErr;
}

}  // namespace

namespace cfimpl {

// Callers must pass errno before another system call can change it. Codes without a case of their
// own become ioErr.
OSErr fileManagerError(int error) {
    switch (error) {
        case 0:
            return noErr;
        case ENOENT:
        case ENOTDIR:
            return fnfErr;
        case EEXIST:
            return dupFNErr;
        case EACCES:
        case EPERM:
            return afpAccessDenied;
        case ENOSPC:
            return dskFulErr;
        case ENAMETOOLONG:
            return bdNamErr;
        case EROFS:
            return wPrErr;
        case ENOTEMPTY:
        case EBUSY:
            return fBsyErr;
        case EINVAL:
            return paramErr;
        default:
            return ioErr;
    }
}

OSErr makeRef(const std::string& path, FSRef* ref) {
    if (ref == nullptr || path.empty() || path[0] != '/') return paramErr;
    const std::string clean = withoutTrailingSlash(path);
    // A path as long as the array is refused, since the last byte must stay NUL. An embedded NUL
    // would shorten the path for system calls that read it as a C string.
    if (clean.size() >= sizeof ref->path || clean.find('\0') != std::string::npos) return paramErr;
    std::memset(ref->path, 0, sizeof ref->path);
    std::memcpy(ref->path, clean.data(), clean.size());
    return noErr;
}

}  // namespace cfimpl

extern "C" {

OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
    if (path == nullptr || ref == nullptr) return paramErr;
    const std::string text(reinterpret_cast<const char*>(path));
    struct stat st{};
    // stat follows links, so a link with no target is fnfErr here, although FSMakeFSRefUnicode,
    // which uses lstat, accepts it. A relative path that exists gets past this check and is
    // refused by makeRef.
    if (stat(text.c_str(), &st) != 0) return cfimpl::fileManagerError(errno);
    const OSErr result = cfimpl::makeRef(text, ref);
    if (result == noErr && isDirectory != nullptr) *isDirectory = S_ISDIR(st.st_mode);
    return result;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maximumLength) {
    if (ref == nullptr || path == nullptr) return paramErr;
    const std::size_t length = strnlen(ref->path, sizeof ref->path);
    // An all-zero reference has length 0 and is refused. The terminator must fit as well: "/a"
    // needs a maximumLength of at least 3.
    if (length == 0 || length + 1 > maximumLength) return paramErr;
    std::memcpy(path, ref->path, length + 1);
    return noErr;
}

OSErr FSMakeFSRefUnicode(const FSRef* parent, CFIndex nameLength, const UniChar* name, UInt32,
                         FSRef* newRef) {
    return cfimpl::guarded<OSErr>(memFullErr, [&]() -> OSErr {
        const auto path = childPath(parent, nameLength, name);
        if (!path || newRef == nullptr) return paramErr;
        struct stat st{};
        if (lstat(path->c_str(), &st) != 0) return cfimpl::fileManagerError(errno);
        return cfimpl::makeRef(*path, newRef);
    });
}

OSErr FSCreateFileUnicode(const FSRef* parent, CFIndex nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info, FSRef* newRef,
                          FSSpec* newSpec) {
    return cfimpl::guarded<OSErr>(memFullErr, [&]() -> OSErr {
        const auto path = childPath(parent, nameLength, name);
        if (!path) return paramErr;
        // Exclusive: an existing entry, a link included, is never opened or followed.
        const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
        if (fd < 0) return cfimpl::fileManagerError(errno);
        close(fd);
        FSRef made{};
        OSErr result = cfimpl::makeRef(*path, &made);
        // Attributes are applied only when the caller passes both info and some bits. The outputs
        // are written after this step, so they stay untouched if it fails.
        if (result == noErr && info != nullptr && whichInfo != kFSCatInfoNone) {
            result = FSSetCatalogInfo(&made, whichInfo, info);
        }
        if (result != noErr) return result;
        if (newRef != nullptr) *newRef = made;
        fillSpec(*path, newSpec);
        return noErr;
    });
}

OSErr FSCreateDirectoryUnicode(const FSRef* parent, CFIndex nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info,
                               FSRef* newRef, FSSpec* newSpec, UInt32* newDirID) {
    return cfimpl::guarded<OSErr>(memFullErr, [&]() -> OSErr {
        const auto path = childPath(parent, nameLength, name);
        if (!path) return paramErr;
        // mkdir fails with EEXIST when the name is in use, reported as dupFNErr, so an existing
        // folder is never taken for a new one.
        if (mkdir(path->c_str(), 0777) != 0) return cfimpl::fileManagerError(errno);
        FSRef made{};
        OSErr result = cfimpl::makeRef(*path, &made);
        if (result == noErr && info != nullptr && whichInfo != kFSCatInfoNone) {
            result = FSSetCatalogInfo(&made, whichInfo, info);
        }
        if (result != noErr) return result;
        if (newRef != nullptr) *newRef = made;
        fillSpec(*path, newSpec);
        struct stat st{};
        if (newDirID != nullptr && stat(path->c_str(), &st) == 0) {
            *newDirID = static_cast<UInt32>(st.st_ino);
        }
        return noErr;
    });
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap, FSCatalogInfo* info,
                       HFSUniStr255* name, FSSpec* spec, FSRef* parent) {
    // A zeroed reference has no leading slash and is refused here. The bitmap is ignored: the same
    // fields are filled whatever was asked for.
    if (ref == nullptr || ref->path[0] != '/') return paramErr;
    return cfimpl::guarded<OSErr>(memFullErr, [&] {
        return catalogInfo(cfimpl::pathOf(*ref), info, name, spec, parent);
    });
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       const FSCatalogInfo* info) {
    if (ref == nullptr || info == nullptr || ref->path[0] != '/') return paramErr;
    if ((whichInfo & kFSCatInfoContentMod) != 0) {
        const auto& date = info->contentModDate;
        // The subtraction below is unsigned and would wrap for dates before 1970, so they are
        // refused.
        if (date.seconds < kSeconds1904To1970) return paramErr;
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(date.seconds - kSeconds1904To1970);
        // The largest fraction, 65535, gives 999984741 ns, still below the full second that
        // utimensat would reject.
        times[1].tv_nsec = static_cast<long>(date.fraction * 1e9 / 65536.0);
        if (utimensat(AT_FDCWD, ref->path, times, 0) != 0) return cfimpl::fileManagerError(errno);
    }
    if ((whichInfo & kFSCatInfoFinderInfo) != 0) {
        // Flag 0 creates the attribute or replaces it. The date is set before this, so it stays
        // changed if this step fails.
        if (setxattr(ref->path, kFinderInfoAttribute, info->finderInfo, 8, 0) != 0) {
            return cfimpl::fileManagerError(errno);
        }
    }
    return noErr;
}

OSErr FSDeleteObject(const FSRef* ref) {
    if (ref == nullptr || ref->path[0] != '/') return paramErr;
    struct stat st{};
    // lstat makes a link to a folder count as a link, so unlink removes the link and leaves the
    // folder. A real folder goes to rmdir, which refuses one that still has entries; that becomes
    // fBsyErr.
    if (lstat(ref->path, &st) != 0) return cfimpl::fileManagerError(errno);
    const int result = S_ISDIR(st.st_mode) ? rmdir(ref->path) : unlink(ref->path);
    return result == 0 ? OSErr{noErr} : cfimpl::fileManagerError(errno);
}

OSErr FSRenameUnicode(const FSRef* ref, CFIndex nameLength, const UniChar* name, UInt32,
                      FSRef* newRef) {
    if (ref == nullptr || ref->path[0] != '/') return paramErr;
    return cfimpl::guarded<OSErr>(memFullErr, [&]() -> OSErr {
        FSRef parent{};
        if (cfimpl::makeRef(parentPath(cfimpl::pathOf(*ref)), &parent) != noErr) return paramErr;
        const auto target = childPath(&parent, nameLength, name);
        if (!target) return paramErr;
        // The check for a taken name and the rename are one atomic step, so no other object is
        // overwritten; a taken name gives dupFNErr. The object stays in its folder, and ref keeps
        // the old path, so the caller must go on with newRef.
        if (renameat2(AT_FDCWD, ref->path, AT_FDCWD, target->c_str(), RENAME_NOREPLACE) != 0) {
            return cfimpl::fileManagerError(errno);
        }
        return newRef == nullptr ? OSErr{noErr} : cfimpl::makeRef(*target, newRef);
    });
}

OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags flags, FSIterator* iterator) {
    if (container == nullptr || iterator == nullptr || flags != kFSIterateFlat) return paramErr;
    return cfimpl::guarded<OSErr>(memFullErr, [&]() -> OSErr {
        // unique_ptr frees the object if opendir fails; release hands it to the caller, who must
        // pass it to FSCloseIterator.
        auto it = std::make_unique<FSIteratorObject>();
        it->container = cfimpl::pathOf(*container);
        it->directory = opendir(container->path);
        if (it->directory == nullptr) return cfimpl::fileManagerError(errno);
        *iterator = it.release();
        return noErr;
    });
}

OSErr FSCloseIterator(FSIterator iterator) {
    if (iterator == nullptr) return paramErr;
    closedir(iterator->directory);
    delete iterator;
    return noErr;
}

// Each call goes on where the last one stopped. errFSNoMoreItems can come with a last partial
// batch, so the caller must use actualObjects entries before stopping: with 3 entries and room for
// 2, the first call gives 2 and noErr, the second 1 and errFSNoMoreItems.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, CFIndex maximumObjects, CFIndex* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap, FSCatalogInfo* infos,
                           FSRef* refs, FSSpec* specs, HFSUniStr255* names) {
    if (actualObjects != nullptr) *actualObjects = 0;
    if (containerChanged != nullptr) *containerChanged = false;
    if (iterator == nullptr || maximumObjects <= 0) return paramErr;
    return cfimpl::guarded<OSErr>(memFullErr, [&]() -> OSErr {
        CFIndex count = 0;
        const std::string folder = iterator->container == "/" ? "" : iterator->container;
        while (count < maximumObjects) {
            // readdir returns null both at the end and on an error, and leaves errno alone at the
            // end, so only a cleared errno tells the two apart.
            errno = 0;
            const dirent* entry = readdir(iterator->directory);
            if (entry == nullptr) {
                if (actualObjects != nullptr) *actualObjects = count;
                return errno == 0 ? OSErr{errFSNoMoreItems} : cfimpl::fileManagerError(errno);
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            const std::string path = folder + "/" + entry->d_name;
            const OSErr result =
                catalogInfo(path, infos == nullptr ? nullptr : &infos[count],
                            names == nullptr ? nullptr : &names[count],
                            specs == nullptr ? nullptr : &specs[count], nullptr);
            if (result == fnfErr) continue;  // removed since the listing
            if (result != noErr) return result;
            if (refs != nullptr) cfimpl::makeRef(path, &refs[count]);
            ++count;
        }
        if (actualObjects != nullptr) *actualObjects = count;
        return noErr;
    });
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* ref) {
    if (ref == nullptr || ref->path[0] != '/') return nullptr;
    return cfimpl::guarded<CFURLRef>(nullptr, [&] {
        struct stat st{};
        // A missing object is no error here: folder just becomes false.
        const bool folder = stat(ref->path, &st) == 0 && S_ISDIR(st.st_mode);
        return cfimpl::newFileURL(cfimpl::pathOf(*ref), folder);
    });
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr || ref == nullptr) return false;
    return cfimpl::guarded(false, [&] {
        const auto path = cfimpl::filePath(*u);
        // FSPathMakeRef looks the path up on disk, so a URL to a missing object gives false.
        return path && FSPathMakeRef(reinterpret_cast<const UInt8*>(path->c_str()), ref, nullptr) ==
                           noErr;
    });
}

UInt32 TickCount(void) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 60 ticks a second: 1.5 s gives 60 + 500000000 / 16666667 = 60 + 29 = 89. The divisor is
    // rounded up, so the fraction adds at most 59 and the count does not step back when a second
    // turns over. The 32-bit result wraps after about 828 days.
    return static_cast<UInt32>(static_cast<UInt64>(now.tv_sec) * 60 + now.tv_nsec / 16666667);
}

}  // extern "C"
