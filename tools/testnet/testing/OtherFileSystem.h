// Runs one GoogleTest case again with a fresh tmpfs mounted on a folder (run-on-tmpfs), so that
// the folder is another file system than the temporary folder, as a user's separate home or a
// mounted disk is.
#pragma once

#include <filesystem>
#include <optional>

namespace testnet {

// Inside the run on the tmpfs: the folder the tmpfs is mounted on, for the test body. Outside:
// runs the test there on `folder` (made inside), records the outcome and answers none.
std::optional<std::filesystem::path> runOnOtherFileSystem(const std::filesystem::path& folder);

// True when both paths exist and lie on one file system.
bool onOneFileSystem(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace testnet
