// Writing the changes back: by entry commands or by bulk upload, each after a fresh read and
// the change check, and followed by a read again.
#include "FWKCTVCommon/Controller/MRVChangedKinds.h"
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"
#include "FWKCTVCommon/Controller/MRVFacadeTarget.h"
#include "FWKCTVCommon/Controller/MRVGroupCapacity.h"
#include "FWKCTVCommon/Controller/MRVWorkerRun.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;

namespace {

// Turns a typed list into the general one that the commands take. The records are shared, not
// copied, and keep their order.
template <class T>
PAB::Records asRecords(const std::vector<std::shared_ptr<T>>& list) {
    return PAB::Records(list.begin(), list.end());
}

// Each record becomes an entry with its two optional parts empty; setText() below does the
// reverse, with a text and no record.
template <class T>
PAB::Entries asEntries(const std::vector<std::shared_ptr<T>>& list) {
    PAB::Entries entries;
    entries.reserve(list.size());
    for (const auto& record : list) entries.push_back({record, std::nullopt, std::nullopt});
    return entries;
}

// Addresses and groups of fax and e-mail together. Servers are counted separately, since they are
// written on their own condition.
std::uint32_t contactCount(const Facade::Datas& data) {
    return static_cast<std::uint32_t>(
        data.deviceFaxAddrs().size() + data.deviceEmailAddrs().size() +
        data.deviceFaxGroups().size() + data.deviceEmailGroups().size());
}

// Replaces only the four contact lists in output; its servers and texts stay as they were read
// from the device.
void keepEditedContacts(Facade::Datas* output, const Facade::Datas& edited) {
    const Facade::Datas copy = edited.copyWithZone();
    output->setDeviceFaxAddrs(copy.deviceFaxAddrs());
    output->setDeviceEmailAddrs(copy.deviceEmailAddrs());
    output->setDeviceFaxGroups(copy.deviceFaxGroups());
    output->setDeviceEmailGroups(copy.deviceEmailGroups());
}

// The write of the entry-command update inside its worker (no cancel polls). edited is the
// data set to write; only the kinds in changed are sent, the texts always.
class EntryWriter {
public:
    // The data sets are held by reference and must live until the worker is done. current is what
    // the device holds now and so what gets deleted; edited is what gets written.
    EntryWriter(PAB& client, MRVRunContext& run, const Facade::Datas& current,
                const Facade::Datas& edited, const MRVChangedKinds& changed)
        : client_(client), run_(run), current_(current), edited_(edited), changed_(changed) {}

    // Sends the lock request, the contacts, the servers and then the texts, stopping at the first
    // real failure. What was written before that point stays on the device; nothing here undoes
    // it.
    void write(std::uint32_t flags, const std::string* password, bool contactChanged,
               bool serverChanged) {
        password_ = mrvEntryPassword(password);
        run_.update(0);
        if (!lockCheck(flags, password)) return;
        run_.update(10);
        // The base keeps the divisor in updateByCount() above zero even when neither contacts nor
        // servers changed.
        total_ = 4;
        // Old and new entries both count, because each replacement deletes the one and writes the
        // other: 10 contacts on the device and 12 edited ones make total_ 26.
        if (contactChanged) total_ += contactCount(current_) + contactCount(edited_);
        if (serverChanged) {
            total_ += static_cast<std::uint32_t>(current_.deviceServerAddrs().size() +
                                                 edited_.deviceServerAddrs().size());
        }
        // True does not have to mean that all contacts were written: with fax numbers in use the
        // method also answers true, so that the servers and texts still go out.
        if (contactChanged && !writeContacts()) return;
        updateByCount();
        if (serverChanged) {
            MRV_LOG_TRACE("LSTK UpdateDeviceData: Updating server");
            if (!replace(kMRVInfoServer, current_.deviceServerAddrs(), edited_.deviceServerAddrs()))
                return;
        }
        updateByCount();
        MRV_LOG_TRACE("LSTK UpdateDeviceData: Updating subject/body");
        if (!setText(kMRVInfoSubject, edited_.emailSubject())) return;
        updateByCount();
        if (!setText(kMRVInfoBody, edited_.emailBody())) return;
        run_.update(100);
        mrvRunPause();
    }

private:
    // Covers the range from 10 to 100, the first 10 percent being the lock's. With total_ 26 and
    // 13 entries done, 13 * 90 / 26 + 10 gives 55.
    void updateByCount() { run_.update(static_cast<float>(done_ * 90 / total_ + 10)); }

    // Sets the securityCheck_ that the write commands below send, so it must succeed before any of
    // them.
    bool lockCheck(std::uint32_t flags, const std::string* password) {
        PAB::Entries lock;
        std::uint32_t status = mrvRequestLock(client_, password_, &lock);
        if (status == 0) status = mrvSecurityCheckFromLock(lock, flags, password, &securityCheck_);
        if (status != 0) run_.fail(status);
        return status == 0;
    }

    // Deletes the old list and writes the new one in a single command. A caller that passes status
    // takes over the case of data in use: that status is handed back without failing the run.
    // Without status, each error fails it.
    template <class T>
    bool replace(std::int32_t infoID, const std::vector<std::shared_ptr<T>>& deleted,
                 const std::vector<std::shared_ptr<T>>& written, std::uint32_t* status = nullptr) {
        const PAB::Records toDelete = asRecords(deleted);
        const PAB::Entries toSet = asEntries(written);
        std::uint32_t doneEntries = 0;
        const std::uint32_t result =
            client_
                .pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
                    securityCheck_, password_, infoID, &toDelete, &toSet, &doneEntries);
        if (status != nullptr) *status = result;
        if (result != 0) {
            if (status == nullptr || result != kMRVPABDataInUse) run_.fail(result);
            return false;
        }
        done_ += doneEntries;
        return true;
    }

    // Addresses go before the groups of their kind. Only the fax addresses tolerate data in use;
    // for the other kinds it ends the run like any other error.
    bool writeContacts() {
        MRV_LOG_TRACE("LSTK UpdateDeviceData: Updating contact");
        std::uint32_t status = 0;
        if (changed_.fax &&
            !replace(kMRVInfoFax, current_.deviceFaxAddrs(), edited_.deviceFaxAddrs(), &status)) {
            if (status != kMRVPABDataInUse) return false;
            // A fax job holds the numbers: the other contact kinds wait, the rest goes on.
            done_ = contactCount(current_) + contactCount(edited_);
            // Set as a result and not as a failure, so that writing goes on while the caller can
            // still tell that contacts are outstanding. done_ was moved to the full contact count
            // above, so progress does not stall on the entries left out.
            run_.setResult(kMRVPABDataInUse);
            return true;
        }
        updateByCount();
        if (changed_.faxGroup &&
            !replace(kMRVInfoFaxGroup, current_.deviceFaxGroups(), edited_.deviceFaxGroups()))
            return false;
        updateByCount();
        if (changed_.email &&
            !replace(kMRVInfoEmail, current_.deviceEmailAddrs(), edited_.deviceEmailAddrs()))
            return false;
        updateByCount();
        // An unchanged kind counts as done and sends nothing.
        return !changed_.emailGroup || replace(kMRVInfoEmailGroup, current_.deviceEmailGroups(),
                                               edited_.deviceEmailGroups());
    }

    // A text travels as a single entry without a record. The number the device reports as set is
    // added to the progress.
    bool setText(std::int32_t infoID, const std::string& text) {
        const PAB::Entries entries{{nullptr, text, std::nullopt}};
        std::uint32_t set = 0;
        const std::uint32_t status =
            client_.pab_SetPABDataEntry_inPassw_inInfoID_inRecords_outSetEntries(
                securityCheck_, password_, infoID, &entries, &set);
        if (status != 0) {
            run_.fail(status);
            return false;
        }
        done_ += set;
        return true;
    }

    PAB& client_;
    MRVRunContext& run_;
    const Facade::Datas& current_;
    const Facade::Datas& edited_;
    // A copy, unlike the data sets above, which are references.
    const MRVChangedKinds changed_;
    std::uint16_t password_ = 0;
    std::int32_t securityCheck_ = 0;
    // The divisor of the progress, computed anew in write(); done_ counts the entries deleted and
    // written against it.
    std::uint32_t total_ = 4;
    std::uint32_t done_ = 0;
};

bool sameText(const std::string& a, const std::string& b) { return a == b; }

// Checked before the first command: the device would keep such a group cut short, or refuse it
// after other parts were written.
std::uint32_t refuseOverfullGroup(const Facade::Datas& data) {
    // Holds a description of the group that is too full, used for the log line, or nothing when
    // all groups fit.
    const auto overfull = mrvOverfullDeviceGroup(data);
    if (!overfull) return 0;
    MRV_LOG_ERRORF("LSTK UpdateDeviceData: refused, %s", overfull->c_str());
    return kMRVFacadeLimitReached;
}

}  // namespace

// One client serves the whole update, that is the fresh read, the write and the read afterwards,
// and is closed once at the end. The first parameter is ignored in favour of the facade's target
// device.
std::uint32_t
Facade::LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
    const void*, Datas* oldData, const Datas* newData, Datas* outNewData, std::uint32_t flags,
    const std::string* password, bool allowShowPassUI) {
    MRV_LOG_TRACE("Begin");
    if (oldData == nullptr || newData == nullptr || outNewData == nullptr) {
        MRV_LOG_ERROR("invalid parameters");
        return kMRVFacadeNoDataSet;
    }
    if (password == nullptr) {
        MRV_LOG_ERROR("invalid lpwPassword");
        return kMRVPABBadArgument;
    }
    const auto& information = mrvFacadeTarget().information;
    auto client = getAddressBookPabObject(information ? &*information : nullptr);
    if (!client) return kMRVFacadeNoClient;
    std::uint32_t result;
    // The same division as for reading: versions above 2 use the bulk upload, the others the entry
    // commands. Only the bulk way can prompt and hand a typed password back through outNewData.
    if (mrvFacadeTarget().interfaceVersion > 2) {
        result =
            UpdateDeviceData_With_PabUpload_inOldData_inNewData_outNewData_withFlag_inPassword_outPassword_allowShowPassUI(
                client.get(), oldData, newData, outNewData, flags, password,
                &outNewData->password(), allowShowPassUI);
    } else {
        result = UpdateDeviceData_With_SetPab_inOldData_inNewData_outNewData_withFlag_inPassword(
            client.get(), oldData, newData, outNewData, flags, password);
    }
    client->closeConnection();
    return result;
}

// The common first half of both updates. It reads the device into *current, then compares old, new
// and current data to find out whether contacts or servers need writing. Any status other than 0
// means that nothing may be written.
std::uint32_t Facade::checkForUpdate(PAB* client, Datas* oldData, const Datas* newData,
                                     Datas* current, std::uint32_t flags,
                                     const std::string* password, std::string* outPassword,
                                     bool allowShowPassUI, bool bulk, bool* contactChanged,
                                     bool* serverChanged) {
    std::uint32_t status;
    // Both reads may be cancelled, as nothing has been changed on the device yet.
    if (bulk) {
        status =
            ReadDeviceData_With_PabDownload_outRecordData_withFlag_inPassword_outPassword_allowShowPassUI_enableCancel(
                client, current, flags, password, outPassword, allowShowPassUI, true);
    } else {
        status = ReadDeviceData_With_GetPab_outRecordData_withFlag_inPassword_enableCancel(
            client, current, flags, password, true);
    }
    if (status != 0) {
        MRV_LOG_ERRORF("read data from the device failed %d", static_cast<int>(status));
        return status;
    }
    // The PC-fax entries are not part of a device update: the check is told so, and its answer
    // about them is dropped.
    bool myFax = false;
    status =
        CheckModification_inNewData_inCurrData_withFlag_isMyFax_outUpdatedMyFax_outUpdatedContact_outUpdatedServer(
            oldData, newData, current, flags, false, &myFax, contactChanged, serverChanged);
    if (status != 0) MRV_LOG_ERRORF("check modification is failed %d", static_cast<int>(status));
    return status;
}

// The common second half: fetches what the device really holds after the write, so that the
// caller's data sets match it. result is the status of the write and is returned unless this read
// fails.
std::uint32_t Facade::reReadAfterUpdate(PAB* client, Datas* oldData, const Datas* newData,
                                        Datas* outNewData, std::uint32_t flags,
                                        const std::string* password, std::string* outPassword,
                                        bool allowShowPassUI, bool bulk, std::uint32_t result) {
    MRV_LOG_TRACE("LSTK UpdateDeviceData: re-reading.");
    std::uint32_t status;
    if (bulk) {
        // A password typed during the earlier read is in *outPassword and is newer than the one
        // passed in, so it is preferred when there is one.
        const std::string* used =
            outPassword != nullptr && !outPassword->empty() ? outPassword : password;
        // Copied because used may point at *outPassword itself, which the download can overwrite
        // when it prompts.
        const std::string given = used != nullptr ? *used : std::string();
        status =
            ReadDeviceData_With_PabDownload_outRecordData_withFlag_inPassword_outPassword_allowShowPassUI_enableCancel(
                client, outNewData, flags, &given, outPassword, allowShowPassUI, true);
    } else {
        status = ReadDeviceData_With_GetPab_outRecordData_withFlag_inPassword_enableCancel(
            client, outNewData, flags, password, false);
    }
    // A failed read replaces the status of the write. On success oldData becomes a copy of the
    // device's state, the base against which the next update is compared.
    if (status != 0) {
        MRV_LOG_ERROR("read from device data error");
        result = status;
    } else {
        *oldData = outNewData->copyWithZone();
    }
    // The contacts were not all written, so the user's edits are put back over what was read. This
    // must follow the copy into oldData: old and new then still differ, and a later update can
    // send the same edits again.
    if (result == kMRVPABDataInUse) keepEditedContacts(outNewData, *newData);
    MRV_LOG_TRACE("End");
    return result;
}

std::uint32_t
Facade::UpdateDeviceData_With_SetPab_inOldData_inNewData_outNewData_withFlag_inPassword(
    PAB* client, Datas* oldData, const Datas* newData, Datas* outNewData, std::uint32_t flags,
    const std::string* password) {
    if (client == nullptr || oldData == nullptr || newData == nullptr || outNewData == nullptr) {
        MRV_LOG_ERROR("Invalid Password");
        return kMRVPABBadArgument;
    }
    std::uint32_t result = kMRVPABSuccess;
    // With this flag the write and its checks are skipped, and only the read at the end takes
    // place.
    if ((flags & kMRVFlagReReadOnly) == 0) {
        Datas current;
        bool contactChanged = false, serverChanged = false;
        const std::uint32_t status =
            checkForUpdate(client, oldData, newData, &current, flags, password, nullptr, false,
                           false, &contactChanged, &serverChanged);
        if (status != 0) return status;
        const Datas toWrite = mrvDataToWrite(*oldData, *newData, current);
        // Refused while the device is still unchanged, so there is no need to read it again.
        if (const std::uint32_t refused = refuseOverfullGroup(toWrite)) return refused;
        // Taken from the user's own edit, new against old, and not from the device's current
        // state; it decides which contact kinds are sent.
        const MRVChangedKinds changed = MRVChangedKinds::between(*newData, *oldData);
        // The first false turns cancelling off: stopping between two replacements would leave the
        // device with a mixture of old and new lists.
        const MRVRunSpec spec{"IDS_DEV_STS_UPDATE", false, false, flags, kMRVPABSuccess};
        const MRVRunOutcome outcome = mrvRunOnWorker(delegate_, spec, [&](MRVRunContext& run) {
            EntryWriter(*client, run, current, toWrite, changed)
                .write(flags, password, contactChanged, serverChanged);
        });
        // A run that was stopped returns at once, without reading the device again.
        if (outcome.stopped) return outcome.result;
        result = outcome.result;
        // Data in use is the one error that continues, because reReadAfterUpdate() has to restore
        // the user's contacts for it.
        if (result != 0 && result != kMRVPABDataInUse) {
            MRV_LOG_ERRORF("LSTK UpdateDeviceData: err %08x", static_cast<unsigned>(result));
            return result;
        }
    }
    return reReadAfterUpdate(client, oldData, newData, outNewData, flags, password, nullptr, false,
                             false, result);
}

std::uint32_t Facade::
    UpdateDeviceData_With_PabUpload_inOldData_inNewData_outNewData_withFlag_inPassword_outPassword_allowShowPassUI(
        PAB* client, Datas* oldData, const Datas* newData, Datas* outNewData, std::uint32_t flags,
        const std::string* password, std::string* outPassword, bool allowShowPassUI) {
    if (client == nullptr || oldData == nullptr || newData == nullptr || outNewData == nullptr)
        return kMRVPABBadArgument;
    std::uint32_t result = kMRVPABSuccess;
    if ((flags & kMRVFlagReReadOnly) == 0) {
        Datas current;
        bool contactChanged = false, serverChanged = false;
        const std::uint32_t status =
            checkForUpdate(client, oldData, newData, &current, flags, password, outPassword,
                           allowShowPassUI, true, &contactChanged, &serverChanged);
        if (status != 0) return status;
        // The modification check reports only contacts and servers, so the texts are compared
        // here. Without this, an edit of the subject or body alone would not be uploaded.
        const bool textsSame = sameText(newData->emailSubject(), oldData->emailSubject()) &&
                               sameText(newData->emailBody(), oldData->emailBody());
        // The upload sends the whole data set at once, so it is left out when nothing differs. The
        // entry commands, by contrast, always send the texts.
        if (contactChanged || serverChanged || !textsSame) {
            // If the user had to type a password during the check, that one is used; otherwise the
            // one passed in, or an empty one if there is none.
            const std::string used = outPassword != nullptr && !outPassword->empty()
                                         ? *outPassword
                                         : (password != nullptr ? *password : std::string());
            const std::uint32_t bulkPassword = mrvBulkPassword(used);
            const Datas toWrite = mrvDataToWrite(*oldData, *newData, current);
            if (const std::uint32_t refused = refuseOverfullGroup(toWrite)) return refused;
            const MRVRunSpec spec{"IDS_DEV_STS_UPDATE", false, true, flags, kMRVPABGeneralError};
            const MRVRunOutcome outcome = mrvRunOnWorker(
                delegate_, spec,
                [&](MRVRunContext& run) {
                    if (run.cancelled()) return;
                    const std::uint32_t uploaded = client->pab_PabUpload_securityCheck_inPassw(
                        &toWrite, mrvSecurityCheckOf(flags), bulkPassword);
                    // As in the download, a failure with a cancel pending becomes a cancel, while
                    // a completed upload keeps its success.
                    run.setResult(uploaded != 0 && run.cancelRequestPending() ? kMRVFacadeCancelled
                                                                              : uploaded);
                },
                true);
            if (outcome.stopped) return outcome.result;
            result = outcome.result;
            if (result != 0 && result != kMRVPABDataInUse) {
                MRV_LOG_ERRORF("LSTK UpdateDeviceData: err %08x", static_cast<unsigned>(result));
                return result;
            }
        }
    }
    // Also reached when nothing needed uploading, so the caller's data sets are brought up to date
    // in that case too.
    return reReadAfterUpdate(client, oldData, newData, outNewData, flags, password, outPassword,
                             allowShowPassUI, true, result);
}
