// Records and install roots for the interface library's tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Listernak/Listernak.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace lstktest {

// The units of the text, zero after them; cut to leave room for the terminator.
template <std::size_t N>
void SetText(UniChar (&field)[N], std::u16string_view text) {
    for (std::size_t i = 0; i < N; ++i) field[i] = i < text.size() && i + 1 < N ? text[i] : 0;
}

tag_LSTK_FAX FaxRecord(std::uint16_t id, std::u16string_view name, std::u16string_view number);

// A scratch install root that MFP_INSTALL_ROOT names while it lives, with the library's bundle
// folder in its Frameworks when asked for.
class InstallRoot {
public:
    explicit InstallRoot(bool withBundle);
    ~InstallRoot();
    // "<root>/Frameworks/Listernak.plist", the logger's settings file.
    std::string SettingsPath() const;
    const std::string& Path() const { return folder_.path(); }

private:
    cftest::ScratchFolder folder_;
};

// An install root (for the process) holding the library's bundle with its string table, found
// by Lstk_Initialize; false when that fails.
bool LoadLibraryBundle();

}  // namespace lstktest
