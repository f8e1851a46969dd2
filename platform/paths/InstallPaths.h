// Where the installed tree of the original ("/Library/Printers/KORVALEN/...") lives here: the
// same sub-paths under an install root. The root is a build setting; the environment variable
// MFP_INSTALL_ROOT overrides it (tests point it at a temporary folder).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::paths {

// The original's install prefix that the root stands for.
inline constexpr std::string_view kOriginalInstallPrefix = "/Library/Printers/KORVALEN";

// The install root: $MFP_INSTALL_ROOT when set and non-empty, else the build setting.
std::string installRoot();

// "/Library/Printers/KORVALEN/<sub>" -> "<root>/<sub>"; none for a path outside that prefix.
std::optional<std::string> mapInstallPath(std::string_view originalPath);

// "/Library/Printers/KORVALEN/Utilities/gantrel.app" under the root.
std::string gantrelAppPath();

// The image-capture host framework's library, "/System/Library/Frameworks/ICADevices.framework/
// ICADevices" of the original, under the root.
std::string icaDevicesFrameworkPath();

// The user's home folder: $HOME when set and non-empty, else the password database entry.
std::string homeFolder();

// The path with a leading "~" (alone or before "/") replaced by the home folder; any other path
// unchanged.
std::string expandTilde(const std::string& path);

// The user's Desktop folder: the desktop entry of "$XDG_CONFIG_HOME/user-dirs.dirs" (or
// "<home>/.config/user-dirs.dirs"), else "<home>/Desktop". The folder need not exist.
std::string desktopFolder();

// The folder that stands for the user's "Library": $XDG_DATA_HOME when it is an absolute path,
// else "<home>/.local/share". Every per-user "Library/<sub>" of the original maps below it.
std::string userLibraryFolder();

// The user's private temporary folder: "<$TMPDIR or the system temporary folder>/mfp-<uid>",
// created with mode 0700 when missing. None unless it is a real directory (not a link) owned by
// the user with no group or other access, so nobody else can plant or read files in it.
std::optional<std::string> privateTemporaryFolder();

}  // namespace platform::paths
