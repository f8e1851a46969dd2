// The document's PC-fax address file: which file is current, opening it at start (another
// model's file taken over when this model has none), saving it (written, merged with changes
// made to it meanwhile, or created under a new name) and the new and open commands.
#include <cstdio>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/AddBookClass/MyFax/MRVNewMyFaxPanelController.h"
#include "Contavel/AddBookClass/MyFax/MRVOpenMyFaxPanelController.h"
#include "Contavel/AddBookClass/MyFax/comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"
#include "Logger/Logger.h"
#include "platform/defaults/UserDefaults.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;

namespace {

constexpr std::uint32_t kLimitReached = 0x20000002;
// saveMyFaxAsNewFile returns this when the name panel is not confirmed; saveMyFaxData then fails
// without an alert.
constexpr std::uint32_t kCancelled = 0x20000004;
// An interactive save answers this status by asking for a new file; any other save gives up
// quietly.
constexpr std::uint32_t kBroken = 0x20000008;
constexpr std::uint32_t kReadFlags = 1;
constexpr std::uint32_t kWriteFlags = 0x1000;
constexpr std::uint32_t kMergeFlags = 0x1020;

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

// Falls back to the key, so an alert is never blank when the text is missing.
std::string textOrKey(std::string_view key) {
    std::string text = mrvMessageText(key);
    return text.empty() ? std::string(key) : text;
}

bool fileExists(const std::string& path) {
    return comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine().isFileExist(path);
}

void showFileBrokenAlert() {
    mrvRunWarningAlert(textOrKey("IDS_ERRMSG_FILE_BROKEN"), "", {OKButtonLabel()});
}

// What stopped a PC-fax file save, for the alert's second line.
std::string myFaxSaveFailure(std::uint32_t status, const std::string& path) {
    const char* why = status == 0x20000102   ? "the file cannot be read or written"
                      : status == 0x20000006 ? "the file name is not valid"
                      : status == 0x20000010 ? "an entry equals one already in the file"
                                             : "the save failed";
    // The code is part of the text so that a status without wording of its own can still be told
    // apart. Two characters of prefix, eight digits and the terminator fit in the 16.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
    return path + ": " + why + " (" + code + ").";
}

// A failure is only logged; the caller's work goes on.
void updateLinks(const std::string& current) {
    if (!Info::updateSymbolLinkToOtherDeviceFolderWithSelectedFile(current)) {
        MRV_LOG_ERROR("ERROR: fail to update symbolic file");
    }
}

// Asked before the PC-fax records are replaced; true to go on.
bool confirmDroppingMyFaxEdits(bool changed, std::string_view messageKey) {
    // Unchanged records need no question. Otherwise any answer but 1000 counts as a refusal.
    if (!changed) return true;
    return mrvRunWarningAlert(mrvMessageText(messageKey), "",
                              {mrvMessageText("IDYES"), mrvMessageText("IDNO")}) == 1000;
}

}  // namespace

std::string MRVAddressDocument::getInitMyFaxFileName() { return kMRVInitialMyFaxFileName; }

// Ends in a slash so that a file name can be appended directly; none when the folder is not known.
std::optional<std::string> MRVAddressDocument::getMyFaxFileDirectory() {
    auto folder = Facade::LstkGADFile_GetFileDirectory();
    if (!folder) return std::nullopt;
    return *folder + "/";
}

std::string MRVAddressDocument::getMyFaxFileNameFrom(const std::string& name) {
    return getMyFaxFileDirectory().value_or(std::string()) + name;
}

// Not a plain getter: when no name is configured it stores the initial one, which also registers
// an undo and updates the links.
std::string MRVAddressDocument::getMyFaxFileNameFromConfig() {
    auto name = defaults().stringForKey(ConfigMyFaxFileNameKey);
    if (!name) {
        saveMyFaxFileNameToConfigFrom(getInitMyFaxFileName());
        name = getInitMyFaxFileName();
    }
    return getMyFaxFileNameFrom(*name);
}

void MRVAddressDocument::saveMyFaxFileNameToConfigFrom(const std::string& name) {
    defaults().setObject_forKey(platform::PlistValue::string(name), ConfigMyFaxFileNameKey);
    defaults().synchronize();
    // Registers itself with the same name, so that running it as an undo leaves a matching redo
    // behind.
    registerUndo([this, name] { saveMyFaxFileNameToConfigFrom(name); });
    updateLinks(getMyFaxFileNameFrom(name));
}

// One undo returns to the name configured so far, one redo to the new one.
void MRVAddressDocument::changeMyFaxFileName(const std::string& name) {
    const std::string previous =
        defaults().stringForKey(ConfigMyFaxFileNameKey).value_or(getInitMyFaxFileName());
    // Registered before the save below registers the new name, so it runs last on undo. Going from
    // A to B, undo saves B and then A and ends at A; redo runs them the other way round and ends
    // at B.
    registerUndo([this, previous] { saveMyFaxFileNameToConfigFrom(previous); });
    saveMyFaxFileNameToConfigFrom(name);
}

// Any non-zero status gives nullptr, so callers cannot tell a missing file from a damaged one.
std::shared_ptr<Datas> MRVAddressDocument::readMyFaxFileFromLSTK(const std::string& path) {
    auto data = std::make_shared<Datas>();
    if (Facade().LstkGADFile_Read_outRecordData_withFlag(path, data.get(), kReadFlags) != 0) {
        return nullptr;
    }
    return data;
}

// Swaps the document's PC-fax records for those of the data, keeping their numbers. The copy
// stored last is the state that a later interactive save passes as the old data of its merge, so
// it must always match what was just loaded.
void MRVAddressDocument::replaceMyFaxRecords(const Datas& data) {
    removeRecordsInArray(recordsOfTypes(kMRVAddressTypeMyFax));
    addMyFaxRecordsFrom_renumber(data, false);
    dataController_->setPcLastReadData(std::make_shared<Datas>(data.copyWithZone()));
}

// The file is read completely before anything is replaced, so a failed read leaves the present
// records alone.
bool MRVAddressDocument::readMyFaxFile(const std::string& path) {
    auto data = readMyFaxFileFromLSTK(path);
    if (!data) return false;
    replaceMyFaxRecords(*data);
    return true;
}

// Collects the entries first and then the groups, skipping records the facade does not deliver.
// With renumber set, the added records are also selected and scrolled to in the views; a file load
// passes false and leaves the selection alone.
void MRVAddressDocument::addMyFaxRecordsFrom_renumber(const Datas& source, bool renumber) {
    MRV_LOG_DEBUG("Add MyFAx");
    Datas& data = const_cast<Datas&>(source);  // the facade's access reads only
    Facade facade;
    Records records;
    for (std::uint32_t i = 0, n = facade.LSTKData_GetCount_MyFax(&data); i < n; ++i) {
        std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxAddress> record;
        if (facade.LSTKData_GetAt_MyFax_inIndex_outMyFax(&data, i, &record) == 0 && record) {
            records.push_back(record);
        }
    }
    for (std::uint32_t i = 0, n = facade.LSTKData_GetCount_MyFaxGroup(&data); i < n; ++i) {
        std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxGroup> record;
        if (facade.LSTKData_GetAt_MyFaxGroup_inIndex_outMyFaxGroup(&data, i, &record) == 0 &&
            record) {
            records.push_back(record);
        }
    }
    addRecordsFromArray_renumber_rename(&records, renumber, false);
    if (renumber) {
        forEachView([&](MRVAddressDocumentView& w) { w.selectAndScrollToRecords(records); });
    }
}

// Adds the document's entries, then its groups, to the data. It stops at the first non-zero status
// and returns it, with the records added so far still in the data.
std::uint32_t MRVAddressDocument::writeMyFaxRecordsTo(Datas& data) {
    Facade facade;
    for (const auto& r :
         sortedRecordsOfClass(comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind())) {
        if (const auto s = facade.LSTKData_Add_MyFax_inNum_inMyFax(
                &data, 1,
                std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(r))) {
            return s;
        }
    }
    for (const auto& r :
         sortedRecordsOfClass(comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind())) {
        if (const auto s = facade.LSTKData_Add_MyFaxGroup_inNum_inMyFaxGroup(
                &data, 1,
                std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>(r))) {
            return s;
        }
    }
    return 0;
}

// Tries the configured file, then the initial name, then a file chosen from those of another
// device. If all fail it carries on with the records the document has, and the save at the end
// creates the file.
void MRVAddressDocument::initMyFax() {
    if (readMyFaxFile(getMyFaxFileNameFromConfig())) {
        clearMyFaxUpdateChangedCount();
        return;
    }
    // The configured name is reset before the retry, so a file taken over from another device is
    // saved under the initial name and not under its old one.
    saveMyFaxFileNameToConfigFrom(getInitMyFaxFileName());
    if (readMyFaxFile(getMyFaxFileNameFromConfig())) return;
    std::vector<std::string> files;
    if (Info::getMyFaxFileFromOtherDevice_withCurrentMyFaxFiles_withSymbolicFiles(nullptr, &files,
                                                                                  nullptr)) {
        if (!files.empty()) {
            const auto chosen =
                MRVOpenMyFaxPanelController::runModalToSelectMyFaxFileFromOldDevice(files);
            if (!chosen || chosen->empty()) {
                MRV_LOG_ERROR("ERROR: selectedFile is empty");
            } else if (!readMyFaxFile(*chosen)) {
                showFileBrokenAlert();
            }
        }
    } else {
        MRV_LOG_ERROR(
            "ERROR: getMyFaxFileFromOtherDevice can not read old's myfax information from "
            "harddisk");
    }
    // Not interactive: a file that exists but cannot be read is left as it is, without an alert.
    saveMyFaxData(false);
    updateLinks(getMyFaxFileNameFromConfig());
}

// Writes N as a new current file named by the user; cancelled when no name is confirmed.
std::uint32_t MRVAddressDocument::saveMyFaxAsNewFile(const Datas& data, Datas& result) {
    Info info = Info::info();
    if (!MRVNewMyFaxPanelController::runModalWith(&info)) return kCancelled;
    // The name must be changed before the write, since the path is read back from the
    // configuration.
    changeMyFaxFileName(info.myFaxFileName());
    forEachView([](MRVAddressDocumentView& w) { w.selectTypes(kMRVAddressTypeMyFax); });
    const std::uint32_t s = Facade().LstkGADFile_Write_inRecordData_withFlag(
        getMyFaxFileNameFromConfig(), &data, kWriteFlags);
    if (s == 0) result = data.copyWithZone();
    return s;
}

// Each successful branch leaves in result what the file now holds, and the document is reloaded
// from that. Returns true only when this happened.
bool MRVAddressDocument::saveMyFaxData(bool interactive) {
    Datas collected;
    std::uint32_t s = writeMyFaxRecordsTo(collected);
    Datas result;
    const std::string current = getMyFaxFileNameFromConfig();
    Facade facade;
    if (s == 0) {
        if (!fileExists(current)) {
            s = facade.LstkGADFile_Write_inRecordData_withFlag(current, &collected, kWriteFlags);
            if (s == 0) result = collected.copyWithZone();
        } else if (interactive) {
            // With nothing read so far, an empty set serves as the old data of the merge.
            if (!dataController_->pcLastReadData()) {
                dataController_->setPcLastReadData(std::make_shared<Datas>());
            }
            s = facade.LstkGADFile_Update_inOldData_inNewData_outNewData_withFlag(
                current, dataController_->pcLastReadData().get(), &collected, &result, kMergeFlags);
        } else {
            // A save that is not interactive never writes over an existing file. It reads the file
            // instead, and the file's records then replace those in the document.
            s = facade.LstkGADFile_Read_outRecordData_withFlag(current, &result, kReadFlags);
        }
    }
    if (s == kBroken && !interactive) return false;
    // The file is looked for again because the write above may have failed to create it. The new
    // file's status then replaces the earlier one.
    if (interactive && (s == kBroken || !fileExists(getMyFaxFileNameFromConfig()))) {
        s = saveMyFaxAsNewFile(collected, result);
    }
    if (s == kCancelled) return false;
    if (s == 0) {
        // Reloading brings in changes that others made to the file and were merged, and makes this
        // state the base for the next merge.
        replaceMyFaxRecords(result);
        clearMyFaxUpdateChangedCount();
        return true;
    }
    if (interactive) {
        const std::string ok = OKButtonLabel().empty() ? mrvMessageText("IDOK") : OKButtonLabel();
        // A full address book has its own message; other failures are logged and shown with the
        // path and status.
        if (s == kLimitReached) {
            mrvRunWarningAlert(textOrKey("IDS_ERRMSG_ADD_SINGLE"), "", {ok});
        } else {
            MRV_LOG_ERRORF("PC-fax file not saved: 0x%08X", static_cast<unsigned>(s));
            mrvRunWarningAlert(textOrKey("IDS_ERRMSG_FILE_WRITEERROR"),
                               myFaxSaveFailure(s, getMyFaxFileNameFromConfig()), {ok});
        }
    }
    return false;
}

void MRVAddressDocument::newMyFaxFile() {
    if (!confirmDroppingMyFaxEdits(dataController_->isMyFaxDataChanged(),
                                   "IDS_CONFIRM_MSG_FILE_CREATE")) {
        return;
    }
    Info info = Info::info();
    if (!MRVNewMyFaxPanelController::runModalWith(&info)) return;
    removeRecordsInArray(recordsOfTypes(kMRVAddressTypeMyFax));
    changeMyFaxFileName(info.myFaxFileName());
    removeRecordsInArray(recordsOfTypes(kMRVAddressTypeMyFax));
    forEachView([](MRVAddressDocumentView& w) { w.selectTypes(kMRVAddressTypeMyFax); });
    // The document has no PC-fax records now, so a file that does not exist yet is created empty;
    // an existing one is loaded instead.
    saveMyFaxData(false);
    // changeMyFaxFileName updated the links before the file was written, so they are updated again
    // now.
    updateLinks(getMyFaxFileNameFromConfig());
}

void MRVAddressDocument::openMyFaxFile() {
    if (!confirmDroppingMyFaxEdits(dataController_->isMyFaxDataChanged(),
                                   "IDS_CONFIRM_MSG_FILE_OPEN")) {
        return;
    }
    Info info = Info::info();
    if (!MRVOpenMyFaxPanelController::runModalWith(&info)) return;
    // Read before the name is changed, so a damaged file leaves both the configured name and the
    // present records as they were.
    if (!readMyFaxFile(getMyFaxFileNameFrom(info.myFaxFileName()))) {
        showFileBrokenAlert();
        return;
    }
    changeMyFaxFileName(info.myFaxFileName());
    readMyFaxFile(getMyFaxFileNameFromConfig());
    // The records have just come from the file, so nothing counts as changed.
    clearMyFaxUpdateChangedCount();
    forEachView([](MRVAddressDocumentView& w) { w.selectTypes(kMRVAddressTypeMyFax); });
    updateLinks(getMyFaxFileNameFromConfig());
}
