/*
 * Makes a named file the current PC-fax file, refreshes the links to it and prints the folders,
 * files and links then found. The name is checked before anything is stored, and it is stored
 * before the links are refreshed. Exit code 2 means a bad argument and 1 a step that failed.
 */
#include "tools/abook/AbookMyFax.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "Contavel/AddBookClass/MyFax/comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/defaults/UserDefaults.h"

namespace {

using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;

int usage() {
    std::fputs("usage: abook myfax-links [--file NAME]\n", stderr);
    return 2;
}

// A bare file name of the editor's folder: no folder part, not hidden.
bool isBareName(const std::string& name) {
    // The empty test must come first, as front() needs a character. Names such as "a/b.pxd" and
    // ".." are refused, so the path built later stays directly in the folder.
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos;
}

std::string linkTarget(const std::string& link) {
    std::string target(4096, '\0');
    // readlink returns a length and writes no terminator, so the buffer is cut to that length: 8
    // for "/a/b.pxd". On failure it returns -1, and the target prints as empty.
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return target;
}

}  // namespace

int runMyFaxLinks(const std::vector<std::string>& args) {
    std::string name = kMRVInitialMyFaxFileName;
    if (args.size() == 2 && args[0] == "--file") {
        name = args[1];
    } else if (!args.empty()) {
        return usage();
    }
    if (!isBareName(name)) return usage();
    const auto folder =
        comKorvalenNdLoomfieldScannerMRVAddressBookCommon::LstkGADFile_GetFileDirectory();
    if (!folder) return 1;
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    if (!defaults.setObject_forKey(platform::PlistValue::string(name), ConfigMyFaxFileNameKey)) {
        std::fputs("abook: the current PC-fax file could not be stored\n", stderr);
        return 1;
    }
    // A failure from here on leaves the new name stored in the defaults.
    if (!Info::updateSymbolLinkToOtherDeviceFolderWithSelectedFile(*folder + "/" + name)) {
        std::fputs("abook: the links could not be refreshed\n", stderr);
        return 1;
    }
    std::vector<std::string> folders, files, links;
    if (!Info::getMyFaxFileFromOtherDevice_withCurrentMyFaxFiles_withSymbolicFiles(&folders, &files,
                                                                                   &links)) {
        return 1;
    }
    for (const auto& f : folders) std::cout << "folder " << f << "\n";
    for (const auto& f : files) std::cout << "file " << f << "\n";
    for (const auto& l : links) std::cout << "link " << l << " -> " << linkTarget(l) << "\n";
    return 0;
}
