/*
 * Builds fax records and a temporary install tree that the library finds through the
 * MFP_INSTALL_ROOT environment variable. MFP_SOURCE_DIR must be set wherever bundle files are
 * copied out of the source tree.
 */
#include "Listernak/DeviceAccess/testing/LstkRecords.h"

#include <cstdlib>
#include <filesystem>

namespace lstktest {

tag_LSTK_FAX FaxRecord(std::uint16_t id, std::u16string_view name, std::u16string_view number) {
    // Value initialisation zeroes the flag and padding too, so no byte of the record is left
    // indeterminate.
    tag_LSTK_FAX record{};
    record.id = id;
    SetText(record.name, name);
    SetText(record.faxNumber, number);
    return record;
}

InstallRoot::InstallRoot(bool withBundle) {
    if (withBundle) {
        const std::string contents = folder_ / "Frameworks/Listernak.framework/Contents";
        std::filesystem::create_directories(contents);
        std::filesystem::copy_file(
            std::string(std::getenv("MFP_SOURCE_DIR")) + "/Listernak/Resources/Info.plist",
            contents + "/Info.plist");
    }
    setenv("MFP_INSTALL_ROOT", folder_.path().c_str(), 1);
}

InstallRoot::~InstallRoot() { unsetenv("MFP_INSTALL_ROOT"); }

bool LoadLibraryBundle() {
    // Static, so the folder and the variable outlast this call and later calls reuse the same
    // root.
    static InstallRoot root(true);
    const std::filesystem::path strings =
        root.Path() + "/Frameworks/Listernak.framework/Contents/Resources/en.lproj";
    std::filesystem::create_directories(strings);
    // Overwriting lets a repeated call copy into the folder that is already filled.
    std::filesystem::copy_file(std::string(std::getenv("MFP_SOURCE_DIR")) +
                                   "/Listernak/Resources/en.lproj/Localizable.strings",
                               strings / "Localizable.strings",
                               std::filesystem::copy_options::overwrite_existing);
    return Lstk_Initialize() == 0;
}

std::string InstallRoot::SettingsPath() const { return folder_ / "Frameworks/Listernak.plist"; }

}  // namespace lstktest
