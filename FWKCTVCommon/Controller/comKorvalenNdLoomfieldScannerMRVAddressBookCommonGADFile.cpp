// PC-fax address files through the facade: the folder and its list, whole-file read and write,
// the update with the check for changes made meanwhile, and the add of entries and groups.
#include <dirent.h>

#include <memory>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookGAD.h"
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"
#include "FWKCTVCommon/Controller/MRVFacadeTexts.h"
#include "FWKCTVCommon/Controller/MRVMyFaxMerge.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"
#include "platform/paths/InstallPaths.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using GAD = comKorvalenNdLoomfieldScannerMRVAddressBookGAD;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;

namespace {

// Comes back from appendMyFaxData_inMax_outNewRecords. The add has to tell it from the other
// statuses, as it is the one that prevents the write.
constexpr std::uint32_t kDuplicate = 0x20000010;
// Starts with a slash, so it is joined to a library folder that does not end with one.
constexpr std::string_view kFolderBelowLibrary =
    "/Application Support/KORVALEN/Utilities/Contavel ZU";

// Kept once for the process and shared by all Facade objects; it is 2 until
// LstkGADFile_SetIfVersion changes it.
std::uint32_t gadVersionValue = 2;
// Without a value as long as no help file name is set, or after an empty one was passed.
std::optional<std::string> helpBookNameValue;

// Compares with case, so "b.PXD" does not match. The length is tested first because size() - 4
// would wrap around for a shorter name.
bool endsWithPXD(std::string_view name) {
    return name.size() >= 4 && name.substr(name.size() - 4) == ".pxd";
}

}  // namespace

// Only puts the path together; the folder need not exist. An exception becomes an empty optional,
// which LstkGADFile_GetFileList treats like a missing folder.
std::optional<std::string> Facade::LstkGADFile_GetFileDirectory() {
    try {
        std::string library = platform::paths::userLibraryFolder();
        // Without a library folder from the platform, the path is built below the home folder
        // instead.
        if (library.empty()) library = platform::paths::homeFolder() + "/Library";
        return library + std::string(kFolderBelowLibrary);
    } catch (...) {
        MRV_LOG_FATAL("appear exception in block processing.");
        MRV_LOG_TRACE("LstkGADFile_GetFileDirectory error");
        return std::nullopt;
    }
}

// Returns the names in one string, each followed by a null character: a.pxd alone gives six
// characters. Callers have to go by the string's size, as its first null ends only the first name.
// The order is that of the directory, not sorted.
std::string Facade::LstkGADFile_GetFileList() {
    MRV_LOG_TRACE("Begin");
    std::string list;
    const auto folder = LstkGADFile_GetFileDirectory();
    // Closes the directory on every way out, also when appending to the list throws. The pointer
    // is null if there is no path or the folder can't be opened.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(folder ? ::opendir(folder->c_str()) : nullptr,
                                                  [](DIR* d) { return d ? ::closedir(d) : 0; });
    // A null directory skips the loop altogether, which leaves the list empty.
    while (dir) {
        const dirent* entry = ::readdir(dir.get());
        // readdir returns null at the end and on an error alike; either way the names found so far
        // are returned.
        if (entry == nullptr) break;
        const std::string_view name(entry->d_name);
        if (!endsWithPXD(name)) continue;
        // Copied at once, because the next readdir may overwrite the buffer that name points into.
        list.append(name);
        list.push_back('\0');
    }
    MRV_LOG_TRACE("End");
    return list;
}

// isMyFax selects the form to be read and must match the one the file was written with. A file
// that can't be read ends here with its own status, before the decoder sees any data.
std::uint32_t Facade::GADFileRead_isMyFax_outNewData(const std::string& path, bool isMyFax,
                                                     Datas* data) {
    std::vector<std::uint8_t> bytes;
    if (const std::uint32_t status = MRV_READ_FILE_CONTENT(path, bytes)) return status;
    MRVGADBuffer in(bytes);
    return GAD().readGADToRecordData_outRecordDatas_inHeader_isMyFax_connectingDeviceInfo(
        in, data, kMRVGADHeader, isMyFax, nullptr);
}

// Encodes the whole data set in memory first, so one that is refused, such as an entry with an
// empty name, leaves the existing file as it was.
std::uint32_t Facade::GADFileWrite_isMyFax_inNewData(const std::string& path, bool isMyFax,
                                                     const Datas* data) {
    MRV_LOG_TRACE("Begin >>");
    std::vector<std::uint8_t> bytes;
    const std::uint32_t status = GAD().writeGADWithRecordData_inHeader_isMyFax_outGADData(
        data, kMRVGADHeader, isMyFax, &bytes);
    if (status != 0) {
        MRV_LOG_ERRORF("write GAD file was failed! err = %d", static_cast<int>(status));
        return status;
    }
    const Utilities utilities;
    // An existing file already has its folder, so folders are made only for a new one. The call
    // takes the path of the file, not of its folder.
    if (!utilities.isFileExist(path)) utilities.createFolderIfNotExist(path);
    // The last argument asks for a file only its owner may read and write, which is wanted for
    // device data and not for PC-fax files.
    const bool written = utilities.writeToFileWithData_withData(path, bytes, !isMyFax);
    // The device-data variant holds server passwords in clear text.
    if (!isMyFax) mfp::secureWipe(bytes);
    // Comes after the wipe, so the buffer is cleared when the write fails too. The file must also
    // be found afterwards for the write to count.
    if (!written || !utilities.isFileExist(path)) {
        MRV_LOG_ERROR("GADFileWrite: write failed.");
        return kMRVFacadeNoClient;
    }
    MRV_LOG_TRACE("End <<");
    return 0;
}

// Turns exceptions into a status and checks the arguments before any file access. The flags have
// no effect here.
std::uint32_t Facade::LstkGADFile_Read_outRecordData_withFlag(const std::string& path,
                                                              Datas* outData, std::uint32_t) {
    return mrvCatchingExceptions(__PRETTY_FUNCTION__, [&] {
        MRV_LOG_TRACE("Begin");
        if (const std::uint32_t status =
                MRV_CHECK_PATH_AND_DATA(path, outData, "invalid filePath", "invalid pNewData"))
            return status;
        return GADFileRead_isMyFax_outNewData(path, true, outData);
    });
}

// Replaces the whole file without looking at what it holds by now. Changes by another writer are
// kept only by going through LstkGADFile_Update_inOldData_inNewData_outNewData_withFlag.
std::uint32_t Facade::LstkGADFile_Write_inRecordData_withFlag(const std::string& path,
                                                              const Datas* data, std::uint32_t) {
    return mrvCatchingExceptions(__PRETTY_FUNCTION__, [&] {
        MRV_LOG_TRACE("Begin");
        if (const std::uint32_t status =
                MRV_CHECK_PATH_AND_DATA(path, data, "invalid filePath", "invalid pcNewData"))
            return status;
        return GADFileWrite_isMyFax_inNewData(path, true, data);
    });
}

// Compares three states: the data as the user read it, the user's edit, and the file as it is now.
// On success outNewData holds the state of the file, which may include entries the user has not
// seen before.
std::uint32_t Facade::LstkGADFile_Update_inOldData_inNewData_outNewData_withFlag(
    const std::string& path, const Datas* oldData, const Datas* newData, Datas* outNewData,
    std::uint32_t flags) {
    return mrvCatchingExceptions(__PRETTY_FUNCTION__, [&]() -> std::uint32_t {
        MRV_LOG_TRACE("Begin");
        if (path.empty()) {
            MRV_LOG_ERROR("invalid filePath");
            return kMRVPABBadArgument;
        }
        const struct {
            const void* argument;
            const char* line;
        } required[] = {{oldData, "invalid pcOldData"},
                        {newData, "invalid pcNewData"},
                        {outNewData, "invalid pNewData"}};
        // All three give the same status; the log line names the first one missing.
        for (const auto& r : required) {
            if (r.argument == nullptr) {
                MRV_LOG_ERROR(r.line);
                return kMRVFacadeNoDataSet;
            }
        }
        MRV_LOG_TRACEF("LstkGADFile_Update: file \"%s\"", path.c_str());
        // With the flag set, the user's edit is neither compared nor written, and the call goes
        // straight to the read at the end.
        if ((flags & kMRVFlagReReadOnly) == 0) {
            MRV_LOG_TRACE("LstkGADFile_Update: creating data.");
            // Read afresh, because the file may have changed since oldData was taken from it.
            Datas current;
            MRV_LOG_TRACE("LstkGADFile_Update: reading.");
            if (const std::uint32_t status = GADFileRead_isMyFax_outNewData(path, true, &current)) {
                MRV_LOG_ERROR("GADFileRead is fail");
                return status;
            }
            MRV_LOG_TRACE("LstkGADFile_Update: checking modification.");
            // Only write decides what happens here; the other two are there because the check has
            // outputs for them.
            bool write = false, contact = false, server = false;
            if (const std::uint32_t status =
                    CheckModification_inNewData_inCurrData_withFlag_isMyFax_outUpdatedMyFax_outUpdatedContact_outUpdatedServer(
                        oldData, newData, &current, flags, true, &write, &contact, &server)) {
                MRV_LOG_ERROR("check modification is fail");
                return status;
            }
            if (!write) {
                *outNewData = current.copyWithZone();
                return 0;
            }
            // Another writer's changes to entries the user left alone are kept; an entry both
            // changed is the user's only after the question.
            const MRVMyFaxMerge merge = mrvMergeMyFax(*oldData, *newData, current);
            // Asks only if there is a conflict. Cancelling returns before the write, so the file
            // keeps the other writer's entry and outNewData is not touched.
            if (merge.conflict && !mrvConfirmOverwrite()) return kMRVFacadeCancelled;
            MRV_LOG_TRACE("LstkGADFile_Update: writing.");
            if (const std::uint32_t status =
                    GADFileWrite_isMyFax_inNewData(path, true, &merge.merged)) {
                MRV_LOG_DEBUGF("file write is fail, err = %d", static_cast<int>(status));
                return status;
            }
        }
        MRV_LOG_TRACE("LstkGADFile_Update: re-reading.");
        // Reached after a write and with the re-read flag alike, so the caller gets what is really
        // in the file and not the merged data from memory.
        const std::uint32_t status = GADFileRead_isMyFax_outNewData(path, true, outNewData);
        MRV_LOG_TRACEF("LstkGADFile_Update: completed with status %08x.", status);
        return status;
    });
}

// Takes addData as non-const because it is changed: its groups are linked and its entries get the
// numbers they have in the file.
std::uint32_t Facade::LstkGADFile_Add_inAddData_withFlag(const std::string& path, Datas* addData,
                                                         std::uint32_t) {
    return mrvCatchingExceptions(__PRETTY_FUNCTION__, [&] {
        MRV_LOG_TRACE("Begin");
        if (const std::uint32_t status =
                MRV_CHECK_PATH_AND_DATA(path, addData, "invalid lpcwFileName", "invalid hcAddData"))
            return status;
        MRV_LOG_TRACEF("LstkGADFile_Add: file \"%s\"", path.c_str());
        // Holds the file's present entries and groups, and also the limits that both appends below
        // are given.
        Datas file;
        MRV_LOG_TRACE("LstkGADFile_Add: reading.");
        if (const std::uint32_t status = GADFileRead_isMyFax_outNewData(path, true, &file)) {
            MRV_LOG_ERROR("GADFileRead is fail");
            return status;
        }
        // Groups name their members by the add data set's numbers, which the append replaces.
        for (const auto& group : addData->myFaxGroups()) {
            // X may come in as 1 and be stored as 3. Tied to the object now, the group follows it
            // to the new number.
            if (group) group->linkMembersFromPool(addData->myFaxAddrs());
        }
        const GAD gad;
        MRV_LOG_TRACE("LstkGADFile_Add: appending myFax data.");
        const std::uint32_t entries = gad.appendMyFaxData_inMax_outNewRecords(
            &addData->myFaxAddrs(), file.myFaxLimit(), &file.myFaxAddrs());
        // Returns before the write, so one duplicate drops the whole add. Any other status from
        // the append, such as a reached limit, lets the rest go on.
        if (entries == kDuplicate) {
            MRV_LOG_ERROR("LstkGADFile_Add: duplicated myFax data exists.");
            return kDuplicate;
        }
        MRV_LOG_TRACE("LstkGADFile_Add: appending myFaxGroup data.");
        // Has to follow the entries, since it is given the file's list with the new ones in it. A
        // member that did not fit in is left out of its group.
        const std::uint32_t groups = gad.appendMyFaxGroupData_inGroup_inMax_outNewRecords(
            &file.myFaxAddrs(), &addData->myFaxGroups(), file.myFaxGroupLimit(),
            &file.myFaxGroups());
        MRV_LOG_TRACE("LstkGADFile_Add: writing.");
        const std::uint32_t written = GADFileWrite_isMyFax_inNewData(path, true, &file);
        // A failed write counts first, then the entries, then the groups. If the limit stopped an
        // entry and the write worked, the caller gets the limit's status although the file was
        // written.
        const std::uint32_t status = written != 0 ? written : entries != 0 ? entries : groups;
        MRV_LOG_TRACEF("LstkGADFile_Add: completed with status %08x.", status);
        return status;
    });
}

// Stores any number without a check and so returns 0 in every case.
std::uint32_t Facade::LstkGADFile_SetIfVersion(std::uint32_t version) {
    gadVersionValue = version;
    return 0;
}

std::uint32_t Facade::gadVersion() { return gadVersionValue; }
std::optional<std::string> Facade::helpBookName() { return helpBookNameValue; }

std::uint32_t Facade::Lstk_SetHelpFileName(const std::string& name) {
    MRV_LOG_TRACE("Begin");
    // Cleared first, so an empty name leaves no value behind and helpBookName() returns nothing.
    helpBookNameValue.reset();
    if (!name.empty()) helpBookNameValue = name;
    MRV_LOG_TRACE("End");
    return 0;
}

// Sets nothing up; it only tests whether the library's bundle can be found. The argument has no
// effect.
std::uint32_t Facade::Lstk_Initialize(std::uint16_t) {
    MRV_LOG_TRACE("Begin");
    if (!mrvLibraryBundle()) {
        MRV_LOG_ERROR("can't get bundle id");
        return kMRVPABGeneralError;
    }
    MRV_LOG_TRACE("End");
    return 0;
}

bool Facade::FileExist(const std::string& path) const { return Utilities().isFileExist(path); }

// Makes the missing folders and then an empty file. An empty path or an existing file ends it at
// once, so content already there is kept.
void Facade::CreateFileFoldIfNotExist(const std::string& path) const {
    const Utilities utilities;
    if (path.empty() || utilities.isFileExist(path)) return;
    utilities.createFolderIfNotExist(path);
    // Looks again before writing, so that a file which is there by now is not replaced with an
    // empty one. A failed write is not reported; callers can find out with FileExist.
    if (!utilities.isFileExist(path)) (void)utilities.writeToFileWithData_withData(path, {});
}
