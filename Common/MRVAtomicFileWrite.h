// The one way the address-book side replaces a whole file (PC-fax books, backups, CSV): the new
// bytes go to a temporary file beside the target, reach the disk, and then take the target's
// place in one rename, so a failure halfway (a full disk) leaves the old file as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mfp {

enum class FileAccess {
    // An existing file keeps its permission bits; a new one gets 0666 less the umask.
    Keep,
    // The file ends up 0600 whatever it had: for files that carry passwords.
    OwnerOnly,
};

// True when the file at `path` now holds exactly `data`. A symbolic link at the path stays a
// link: the file it leads to is replaced. On failure the temporary file is removed and the
// target is left untouched.
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> data,
                         FileAccess access = FileAccess::Keep);

}  // namespace mfp
