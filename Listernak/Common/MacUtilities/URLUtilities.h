// URLs: file-system paths, creating the objects they name, request URLs and framework loading.
#pragma once

#include <string>
#include <vector>

#include "Listernak/Common/MacUtilities/CFWrappers.h"

namespace MacUtilities {

class CFURLClass : public CFTypeTemplClass<CFURLRef> {
public:
    explicit CFURLClass(CFURLRef ref, bool mustExist = true) : CFTypeTemplClass(ref, mustExist) {}

    // Through a buffer of 1,026 bytes; false when the path does not fit or cannot be had.
    bool GetFileSystemRepresentation(std::vector<UInt8>& path, bool resolveAgainstBase) const;
    bool GetFileSystemRepresentation(std::string& path, bool resolveAgainstBase) const;
    // True when the object exists or was created (a folder for a directory URL); false when the
    // parent folder is missing.
    bool CreateFSObject() const;
    // As CreateFSObject, making every missing folder from the top down; -43 when a parent still
    // cannot be found. For file URLs.
    bool CreateFSObjectRecursively() const;
};

using AutoCFURL = AutoCFHolder<CFURLClass>;

// "scheme://host[:port]path" (caller owns): a numeric IPv6 host in brackets, in full, with the
// zone's interface index in the second group of a link-local address; "/" for a null path.
// Null for a host that holds URL delimiters, spaces or control characters (the caller logs the
// refusal through the library's logger, which sits above this layer).
CFStringRef BuildURLString(CFStringRef scheme, CFStringRef host, SInt32 port, CFStringRef path);

// The framework "<name>" of the Frameworks folder, its executable loaded (caller owns); -108
// when it is no bundle, -4960 when its executable cannot be loaded.
CFBundleRef LoadFrameworkBundle(CFStringRef name);

}  // namespace MacUtilities
