#include "Listernak/Common/MacUtilities/URLUtilities.h"

#include <cstring>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Listernak/Common/MacUtilities/FileUtilities.h"
#include "platform/cf/CFText.h"

namespace MacUtilities {

namespace {

constexpr const char* kThrowSourceName = "Common/MacUtilities/URLUtilities";
constexpr CFIndex kFileSystemRepresentationSize = 1026;

// The object exists, and is a folder when the URL names one (a file standing where a folder is
// wanted is left to the creating step, which refuses it with -48).
bool exists(CFURLRef url) {
    FSRef ref{};
    if (!CFURLGetFSRef(url, &ref)) return false;
    return !CFURLHasDirectoryPath(url) || FSRefClass(ref).IsDirectory();
}

// Creates the URL's object in its existing parent.
void createInParent(CFURLRef url, const FSRef& parent) {
    const AutoCFString name(CFURLCopyLastPathComponent(url), true);
    FSRefClass(CFURLHasDirectoryPath(url), parent, name);
}

}  // namespace

bool CFURLClass::GetFileSystemRepresentation(std::vector<UInt8>& path,
                                             bool resolveAgainstBase) const {
    path.assign(kFileSystemRepresentationSize, 0);
    if (!CFURLGetFileSystemRepresentation(ref_, resolveAgainstBase, path.data(),
                                          kFileSystemRepresentationSize)) {
        return false;
    }
    path.resize(std::strlen(reinterpret_cast<const char*>(path.data())) + 1);
    return true;
}

bool CFURLClass::GetFileSystemRepresentation(std::string& path, bool resolveAgainstBase) const {
    std::vector<UInt8> bytes;
    if (!GetFileSystemRepresentation(bytes, resolveAgainstBase)) return false;
    path.assign(reinterpret_cast<const char*>(bytes.data()));
    return true;
}

bool CFURLClass::CreateFSObject() const {
    if (exists(ref_)) return true;
    const AutoCFURL parentURL(CFURLCreateCopyDeletingLastPathComponent(nullptr, ref_), true);
    FSRef parent{};
    if (!exists(parentURL) || !CFURLGetFSRef(parentURL, &parent)) return false;
    createInParent(ref_, parent);
    return true;
}

bool CFURLClass::CreateFSObjectRecursively() const {
    if (exists(ref_)) return true;
    const AutoCFURL parentURL(CFURLCreateCopyDeletingLastPathComponent(nullptr, ref_), true);
    FSRef parent{};
    if (!exists(parentURL) || !CFURLGetFSRef(parentURL, &parent)) {
        // Stop at the root, which always exists, so a bad path cannot recurse forever.
        if (CFEqual(parentURL.Get(), ref_)) THROW_ERROR_CODE(fnfErr);
        parentURL.CreateFSObjectRecursively();
        if (!CFURLGetFSRef(parentURL, &parent)) THROW_ERROR_CODE(fnfErr);
    }
    createInParent(ref_, parent);
    return true;
}

CFStringRef BuildURLString(CFStringRef scheme, CFStringRef host, SInt32 port, CFStringRef path) {
    const auto schemeText = platform::cf::toText(scheme);
    const auto hostText = platform::cf::toText(host);
    // A refused host never reaches the shared builder, whose refusal line would go to the
    // system's logger: the interface library logs through its own logger, one layer up.
    if (!schemeText || !hostText ||
        !comKorvalenNdLoomfieldScannerMRVStringUtility::isHostFreeOfURLDelimiters(*hostText)) {
        return nullptr;
    }
    std::optional<std::string> pathText;
    if (path != nullptr) {
        pathText = platform::cf::toText(path);
        if (!pathText) return nullptr;
    }
    const auto url =
        comKorvalenNdLoomfieldScannerMRVStringUtility::BuildURLString_inAddress_inPort_inPath(
            *schemeText, *hostText, port,
            pathText ? std::optional<std::string_view>(*pathText) : std::nullopt);
    return url ? platform::cf::createString(std::string_view(*url)) : nullptr;
}

CFBundleRef LoadFrameworkBundle(CFStringRef name) {
    FSInvalidateFolderCache();
    FSRef folder{};
    if (const OSErr found = FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kCreateFolder,
                                         &folder);
        found != noErr) {
        THROW_ERROR_CODE(found);
    }
    const AutoCFURL folderURL(CFURLCreateFromFSRef(nullptr, &folder), true);
    AutoCFMutableString component(name, 0);
    CFMutableStringClass(component).SlashToColon();
    const AutoCFURL url(
        CFURLCreateCopyAppendingPathComponent(nullptr, folderURL, component, false), true);
    AutoCFBundle bundle(url, nullptr);
    if (!CFBundleLoadExecutable(bundle)) THROW_ERROR_CODE(coreFoundationUnknownErr);
    return bundle.Detach();
}

}  // namespace MacUtilities
