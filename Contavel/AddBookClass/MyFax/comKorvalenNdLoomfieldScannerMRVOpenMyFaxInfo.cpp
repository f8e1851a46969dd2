// The file name, its checks and the list of the editor's PC-fax folder.
#include "Contavel/AddBookClass/MyFax/comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo.h"

#include <filesystem>

#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/text/StringFormat.h"
#include "platform/text/Text.h"

using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

namespace {

// Has to stay in lower case with its dot, because setMyFaxEntension compares it with a lowercased
// extension.
constexpr std::string_view kExtension = ".pxd";

void alert(const std::string& message) { mrvRunWarningAlert(message, "", {OKButtonLabel()}); }

// Changes ASCII letters only and does not depend on the locale, so the bytes of other UTF-8
// characters pass through untouched.
std::string lowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

void Info::setMyFaxFileName(const std::optional<std::string>& name) {
    if (name) myFaxFileName_ = *name;
}

int Info::compareByName(const Info& other) const {
    return platform::text::caseInsensitiveCompare(myFaxFileName_, other.myFaxFileName_);
}

bool Info::validateMyFaxFileName(const std::optional<std::string>& name) const {
    // The look at the disk comes last because it builds a path from the name, and a "/" in it
    // would lead to another folder.
    return validateLengthZeroFileName(name) && validateBadCharacter(name) &&
           validateSameFileName(name);
}

bool Info::validateLengthZeroFileName(const std::optional<std::string>& name) const {
    if (!name) return false;
    if (!name->empty()) return true;
    alert(mrvMessageText("IDS_ERRMSG_NEWNAME"));
    return false;
}

bool Info::validateBadCharacter(const std::optional<std::string>& name) const {
    if (!name) return false;
    // These are ASCII, so no byte of a longer UTF-8 sequence can match them.
    const bool bad =
        (!name->empty() && name->front() == '.') || name->find_first_of("/:~") != std::string::npos;
    if (!bad) return true;
    alert(platform::text::formatString(mrvMessageText("IDS_ERRMSG_STRINGCHECK"), {*name}));
    return false;
}

bool Info::validateSameFileName(const std::optional<std::string>& name) const {
    if (!name) return false;
    const auto folder = Facade::LstkGADFile_GetFileDirectory();
    // The clash is tested on the final name, so typing "Office" is refused when "Office.pxd"
    // exists.
    const auto fileName = setMyFaxEntension(name);
    if (!folder || !fileName) return false;
    std::error_code error;
    // Links are not followed, so a link whose target is gone still counts as a taken name.
    const auto status = std::filesystem::symlink_status(*folder + "/" + *fileName, error);
    if (!std::filesystem::exists(status)) return true;
    alert(mrvMessageText("IDS_ERRMSG_FILE_SAMENAME"));
    return false;
}

std::optional<std::string> Info::setMyFaxEntension(const std::optional<std::string>& name) const {
    if (!name) return std::nullopt;
    std::filesystem::path file(*name);
    // Only the last extension is looked at, and one other than the PC-fax one stays part of the
    // name. An empty name would come out as ".pxd", which is why empty names have to be refused
    // beforehand.
    if (lowercased(file.extension().string()) == kExtension) {
        file.replace_extension();
    }
    std::string fileName = file.string();
    fileName.append(kExtension);
    return fileName;
}

// "a\0b\0" and "a\0b" both give two objects: a closing terminator leaves an empty rest, which ends
// the loop, and a last piece without one is taken whole.
void mrvAppendMyFaxInfosFromFileList(std::string_view list, std::vector<Info>& to) {
    while (!list.empty()) {
        const auto end = list.find('\0');
        Info info;
        info.setMyFaxFileName(std::string(list.substr(0, end)));
        to.push_back(std::move(info));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
}

bool Info::getMyFaxFileListTo(std::vector<Info>* array) {
    if (array == nullptr) return false;
    mrvAppendMyFaxInfosFromFileList(Facade::LstkGADFile_GetFileList(), *array);
    return true;
}
