// One PC-fax file name and the catalogue of the editor's PC-fax folder: the checks of a typed
// name with their alerts, the folder's list, the PC-fax files kept for the sibling models and
// under the maker's former name, and the one link per sibling-model folder to the current file
// through which every model's fax software sees the file the editor edits. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user default holding the bare name of the current PC-fax file in the editor's folder.
inline constexpr char ConfigMyFaxFileNameKey[] = "ConfigMyFaxFileNameKey";
// Its registered value.
inline constexpr char kMRVInitialMyFaxFileName[] = "default_zu.pxd";

class comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo {
public:
    using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;

    static Info info() { return Info(); }
    comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo() = default;

    const std::string& myFaxFileName() const { return myFaxFileName_; }
    // None leaves the old name.
    void setMyFaxFileName(const std::optional<std::string>& name);
    // The two names ignoring case: negative, 0 or positive.
    int compareByName(const Info& other) const;

    // The three checks below in order, stopping at the first refusal; none is refused without
    // an alert.
    bool validateMyFaxFileName(const std::optional<std::string>& name) const;
    bool validateLengthZeroFileName(const std::optional<std::string>& name) const;
    bool validateBadCharacter(const std::optional<std::string>& name) const;
    bool validateSameFileName(const std::optional<std::string>& name) const;
    // The name with the PC-fax extension ("Office.PXD" -> "Office.pxd", "a.txt" -> "a.txt.pxd").
    std::optional<std::string> setMyFaxEntension(const std::optional<std::string>& name) const;

    // Appends one object per PC-fax file of the editor's folder, in folder order.
    static bool getMyFaxFileListTo(std::vector<Info>* array);
    // Creates the missing sibling-model folders and gathers them, the PC-fax files in them and
    // in the former-maker folders, and the PC-fax links in them; each list may be none.
    static bool getMyFaxFileFromOtherDevice_withCurrentMyFaxFiles_withSymbolicFiles(
        std::vector<std::string>* folders, std::vector<std::string>* files,
        std::vector<std::string>* links);
    // Replaces every PC-fax link of the sibling-model folders by one link to `path`; regular
    // files are never touched.
    static bool updateSymbolLinkToOtherDeviceFolderWithSelectedFile(const std::string& path);

private:
    std::string myFaxFileName_;
};

// The objects of a folder list: one per piece ended by U+0000 (empty pieces too), in order.
void mrvAppendMyFaxInfosFromFileList(
    std::string_view list, std::vector<comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo>& to);
