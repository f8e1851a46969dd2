/*
 * Runs a test again with its folder on a mounted tmpfs, and tells whether two paths share a
 * device. An environment variable hands the outer run's folder to the inner one.
 */
#include "tools/testnet/testing/OtherFileSystem.h"

#include <sys/stat.h>

#include <cstdlib>

#include "Common/testing/TestPaths.h"
#include "tools/testnet/testing/IsolatedRun.h"

namespace testnet {

namespace {

// Passes the outer run's folder to the inner run.
constexpr const char* kFolderVariable = "MFP_OTHER_FILE_SYSTEM";

}  // namespace

std::optional<std::filesystem::path> runOnOtherFileSystem(const std::filesystem::path& folder) {
    // Set only when absent, so the inner run keeps the inherited folder even if its own argument
    // differs.
    if (std::getenv(kFolderVariable) == nullptr) ::setenv(kFolderVariable, folder.c_str(), 1);
    const std::filesystem::path mounted = std::getenv(kFolderVariable);
    if (!runInside({mfp::testing::SourcePath(RUN_ON_TMPFS_PATH), mounted.string()},
                   "MFP_ON_TMPFS")) {
        ::unsetenv(kFolderVariable);
        return std::nullopt;
    }
    return mounted;
}

bool onOneFileSystem(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {
    }, second{};
    // A failed stat also gives false, so false alone does not prove two file systems.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

}  // namespace testnet
