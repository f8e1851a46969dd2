// Device status, password certification and the two ways of reading the address book.
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"
#include "FWKCTVCommon/Controller/MRVFacadeTarget.h"
#include "FWKCTVCommon/Controller/MRVFacadeTexts.h"
#include "FWKCTVCommon/Controller/MRVWorkerRun.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;

namespace {


// Makes a new client for the device the facade is currently aimed at. The factory gets a null
// pointer when no device information is set, and the result may be null, which withTargetClient
// checks.
std::unique_ptr<PAB> targetClient(Facade& facade) {
    const auto& information = mrvFacadeTarget().information;
    return facade.getAddressBookPabObject(information ? &*information : nullptr);
}

// The operation on a client of the target device, closed afterwards; 0x20000102 without one.
template <class Operation>
std::uint32_t withTargetClient(Facade& facade, Operation operation) {
    auto client = targetClient(facade);
    if (!client) return kMRVFacadeNoClient;
    // The operation only borrows the client: it is closed below and destroyed on return, so the
    // operation must not keep the pointer.
    const std::uint32_t result = operation(client.get());
    client->closeConnection();
    return result;
}

// Appends the entries' records of one kind to a data-set list; answers how many came.
template <class T>
std::uint32_t appendRecords(const PAB::Entries& entries, std::vector<std::shared_ptr<T>>* list) {
    std::uint32_t count = 0;
    for (const auto& entry : entries) {
        // The cast gives null for an entry with no record or with one of another type. Such
        // entries are passed over and not counted, so the answer can be smaller than
        // entries.size().
        if (auto record = std::dynamic_pointer_cast<T>(entry.record)) {
            list->push_back(std::move(record));
            ++count;
        }
    }
    return count;
}

// The entry read inside its worker: each update and command followed by a cancel poll.
class EntryReader {
public:
    // Holds references only, so the client, the run and the data set must outlive the reader. All
    // three belong to the caller of the worker run.
    EntryReader(PAB& client, MRVRunContext& run, Facade::Datas& data)
        : client_(client), run_(run), data_(data) {}

    // Runs in three stages: the lock, which yields the security check used by later commands; the
    // entry counts of each kind, which give the progress its total; then the records. Nothing is
    // returned: failures are put into run_, and each stage simply stops when a step says so.
    void read(std::uint32_t flags, const std::string* password) {
        password_ = mrvEntryPassword(password);
        // step() answers true for a cancel while lockCheck() and addSpec() answer true for
        // success, hence the mixed negations. The same pattern runs through the chains below.
        if (step(0) || !lockCheck(flags, password) || step(3)) return;
        MRV_LOG_TRACE("LSTK ReadDeviceData: Getting specs");
        if (step(4) || !addSpec(kMRVInfoFax) || step(7) || !addSpec(kMRVInfoFaxGroup) || step(10) ||
            !addSpec(kMRVInfoEmail) || !addSpec(kMRVInfoEmailGroup) || step(17)) {
            return;
        }
        MRV_LOG_TRACE("LSTK ReadDeviceData: Getting server");
        if (!addSpec(kMRVInfoServer) || step(20)) return;
        // Room for the subject and the body, which count one each in readText(). It also keeps
        // total_ above zero on an empty device, where stepByCount() would otherwise divide by
        // zero.
        total_ += 2;
        if (!readRecords()) return;
        run_.update(100);
        mrvRunPause();
        // The last poll comes after the pause; its answer is not used, as no command follows.
        run_.cancelled();
    }

private:
    // True means that the run was cancelled and the caller must stop.
    bool step(float percent) {
        run_.update(percent);
        return run_.cancelled();
    }
    // Maps the entries read onto the range from 20 to 100, as the first 20 percent went to the
    // lock and the counts. With 40 entries on the device total_ is 42, and after 21 of them 21 *
    // 80 / 42 + 20 gives 60. The division is in whole numbers, before the cast.
    bool stepByCount() { return step(static_cast<float>(count_ * 80 / total_ + 20)); }
    // False ends the run: a cancel wins over the command's own status.
    bool commandDone(std::uint32_t status) {
        if (run_.cancelled()) return false;
        if (status != 0) {
            run_.fail(status);
            return false;
        }
        return true;
    }

    // Must come before addSpec() and readKind(), which both send the securityCheck_ obtained here.
    // The request itself goes through commandDone(), while the check derived from its answer is
    // local work and needs no cancel poll.
    bool lockCheck(std::uint32_t flags, const std::string* password) {
        PAB::Entries lock;
        if (!commandDone(mrvRequestLock(client_, password_, &lock))) return false;
        const std::uint32_t status = mrvSecurityCheckFromLock(lock, flags, password, &securityCheck_);
        if (status != 0) run_.fail(status);
        return status == 0;
    }

    // Asks the device how many entries of the kind it holds and adds them to the total that
    // progress is measured against.
    bool addSpec(std::int32_t infoID) {
        std::uint32_t current = 0;
        if (!commandDone(client_.pab_GetPABSpecInfo_inPassw_inInfoID_outCurrEntries(
                securityCheck_, password_, infoID, &current))) {
            return false;
        }
        total_ += current;
        return true;
    }

    // The number in got is not used; callers work from the entries themselves. maximum is the data
    // set's limit for the kind, or 1 for the texts.
    bool readKind(std::int32_t infoID, std::uint32_t maximum, PAB::Entries* entries) {
        std::uint32_t got = 0;
        return commandDone(
            client_.pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                securityCheck_, password_, infoID, maximum, &got, entries));
    }

    // Progress grows by the records actually taken over, not by the entries received. *added is
    // overwritten on each call and stays as it was when the command fails.
    template <class T>
    bool readList(std::int32_t infoID, std::uint32_t maximum, std::vector<std::shared_ptr<T>>* list,
                  std::uint32_t* added) {
        PAB::Entries entries;
        if (!readKind(infoID, maximum, &entries)) return false;
        *added = appendRecords(entries, list);
        count_ += *added;
        return true;
    }

    // Connects the groups just read to their members, for fax and e-mail alike. With no new
    // groups, or with either list empty, there is nothing to connect and that counts as success;
    // only a link function that answers false ends the run.
    template <class Members, class Groups, class Link>
    bool linked(std::uint32_t added, Members& members, Groups& groups, Link link) {
        if (added == 0 || members.empty() || groups.empty() || link(&members, &groups)) return true;
        MRV_LOG_ERROR("can not link contact to FAX group");
        run_.setResult(kMRVPABBadArgument);
        return false;
    }

    // Takes the first entry that carries text. If there is none, the text already in the data set
    // stays, count_ does not move and the read still succeeds.
    bool readText(std::int32_t infoID, bool subject) {
        PAB::Entries entries;
        if (!readKind(infoID, 1, &entries)) return false;
        for (const auto& entry : entries) {
            if (!entry.text) continue;
            subject ? data_.setEmailSubject(*entry.text) : data_.setEmailBody(*entry.text);
            ++count_;
            break;
        }
        return true;
    }

    // The order of the kinds matters: addresses are read before their groups because linked()
    // needs both lists filled. False means that the run was cancelled or has its error set
    // already.
    bool readRecords() {
        std::uint32_t added = 0;
        if (step(20)) return false;
        MRV_LOG_TRACE("LSTK ReadDeviceData: Getting fax number");
        // Evaluation stops at the first failure or cancel. added is reused: the group read
        // overwrites the address count, so linked() sees the number of groups.
        if (!readList(kMRVInfoFax, data_.faxLimit(), &data_.deviceFaxAddrs(), &added) ||
            stepByCount() ||
            !readList(kMRVInfoFaxGroup, data_.faxGroupLimit(), &data_.deviceFaxGroups(), &added) ||
            !linked(added, data_.deviceFaxAddrs(), data_.deviceFaxGroups(),
                    &PAB::pab_AddFaxToGroup_inOutGroup)) {
            return false;
        }
        MRV_LOG_TRACE("LSTK ReadDeviceData: Getting mail");
        if (!readList(kMRVInfoEmail, data_.emailLimit(), &data_.deviceEmailAddrs(), &added) ||
            stepByCount() ||
            !readList(kMRVInfoEmailGroup, data_.emailGroupLimit(), &data_.deviceEmailGroups(),
                      &added) ||
            !linked(added, data_.deviceEmailAddrs(), data_.deviceEmailGroups(),
                    &PAB::pab_AddEmailToGroup_inOutGroup) ||
            stepByCount()) {
            return false;
        }
        MRV_LOG_TRACE("LSTK ReadDeviceData: Getting server");
        if (!readList(kMRVInfoServer, data_.serverAddressLimit(), &data_.deviceServerAddrs(),
                      &added) ||
            stepByCount()) {
            return false;
        }
        MRV_LOG_TRACE("LSTK ReadDeviceData: Getting subject/body");
        // No progress step follows the body, because read() reports 100 itself.
        return readText(kMRVInfoSubject, true) && !stepByCount() && readText(kMRVInfoBody, false);
    }

    PAB& client_;
    MRVRunContext& run_;
    Facade::Datas& data_;
    // The password in the numeric form that the entry commands take, set at the start of read().
    std::uint16_t password_ = 0;
    std::int32_t securityCheck_ = 0;
    // Entries expected, summed from the device's counts plus two for the texts; count_ is how many
    // have been taken so far.
    std::uint32_t total_ = 0;
    std::uint32_t count_ = 0;
};

}  // namespace

// The device pointer is ignored: the status asked for is that of the facade's target device.
std::uint32_t Facade::LstkDevice_GetStatus_withFlag(const void*, std::uint32_t flags) {
    MRV_LOG_TRACE("Begin");
    return withTargetClient(*this,
                            [&](PAB* client) { return GetDeviceStatus_withFlag(client, flags); });
}

std::uint32_t Facade::GetDeviceStatus_withFlag(PAB* client, std::uint32_t flags) {
    if (client == nullptr) {
        MRV_LOG_ERROR("Invalid parameter");
        return kMRVPABBadArgument;
    }
    // The worker sets a result only on failure, so kMRVFacadeOnLine, carried in the spec, stands
    // for the good case.
    const MRVRunSpec spec{"IDS_DEV_STS_GETSTATUS", true, true, flags, kMRVFacadeOnLine};
    return mrvRunOnWorker(delegate_, spec,
                          [client](MRVRunContext& run) {
                              run.update(0);
                              if (run.cancelled()) return;
                              // A device held by another application is reported as busy without
                              // asking whether it is online, so the two conditions are never mixed
                              // up.
                              if (client->isDeviceGrabbedByOthers()) {
                                  MRV_LOG_DEBUG("device is being used by other app");
                                  run.fail(kMRVPABDeviceBusy);
                              } else if (!client->isDeviceOnLine()) {
                                  MRV_LOG_DEBUG("device is not online");
                                  run.fail(kMRVPABGeneralError);
                              } else if (!run.cancelled()) {
                                  run.update(100);
                                  mrvRunPause();
                              }
                          })
        .result;
}

std::uint32_t Facade::LstkDevice_CertificationPassword_withFlag_outPassword(
    const void*, std::uint32_t flags, std::string* outPassword) {
    MRV_LOG_TRACE("Begin");
    if (outPassword == nullptr) {
        MRV_LOG_ERROR("invalid lpwPassword");
        return kMRVPABBadArgument;
    }
    return withTargetClient(*this, [&](PAB* client) {
        return CertificationDevicePassword_withFlag_outPassword(client, flags, outPassword);
    });
}

// Tests a password by using it to read the lock entry: the status of that read is the verdict, and
// the entry itself is dropped. The password comes from the caller, from the prompt, or from both
// in turn, as the flags say.
std::uint32_t Facade::CertificationDevicePassword_withFlag_outPassword(PAB* client,
                                                                       std::uint32_t flags,
                                                                       std::string* outPassword) {
    if (outPassword == nullptr || client == nullptr) return kMRVPABBadArgument;
    // Without the general flag and at least one of the two password sources there is nothing to
    // test; success is returned and *outPassword is left alone.
    if ((flags & kMRVCertifyAtAll) == 0 ||
        (flags & (kMRVCertifyKeepPassword | kMRVCertifyPrompt)) == 0) {
        return kMRVPABSuccess;
    }
    // Unless the caller asks to keep it, the password passed in must not take part, so it is
    // erased before the first attempt.
    if ((flags & kMRVCertifyKeepPassword) == 0) mrvWipeText(*outPassword);
    std::uint32_t result = kMRVPABSuccess;
    for (int attempt = 1;; ++attempt) {
        if ((flags & kMRVCertifyPrompt) != 0) {
            bool cancel = false;
            std::string typed;
            // With no delegate nobody can be asked; typed stays empty and the attempt goes on with
            // an empty password.
            if (delegate_ != nullptr) {
                typed = delegate_->requestCertificatePassword_andBundle_digitsModeOn_outCancel(
                    mrvLibraryString("IDS_PWD_ADMIN"),
                    mrvLibraryBundle().value_or(platform::BundleInfo{}), true, &cancel);
            }
            if (cancel) {
                mrvWipeText(typed);
                return kMRVFacadeCancelled;
            }
            // The old password is erased before it is replaced, so that its characters do not
            // linger in the released buffer.
            mrvWipeText(*outPassword);
            *outPassword = std::move(typed);
        }
        // The check comes from the flags alone, unlike in EntryReader, which derives it from the
        // lock: here reading the lock is itself the test.
        const std::int32_t check = mrvSecurityCheckOf(flags);
        const std::uint16_t password = mrvEntryPassword(outPassword);
        const MRVRunSpec spec{"IDS_DEV_STS_PASSWORD", true, false, 0, kMRVPABSuccess};
        const MRVRunOutcome outcome = mrvRunOnWorker(delegate_, spec, [&](MRVRunContext& run) {
            run.update(0);
            if (run.cancelled()) return;
            std::uint32_t got = 0;
            PAB::Entries lock;
            run.setResult(
                client->pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                    check, password, kMRVInfoLock, 1, &got, &lock));
            run.update(100);
            mrvRunPause();
        });
        // A stopped run counts as a cancel, whatever status its command left behind.
        result = outcome.stopped ? kMRVFacadeCancelled : outcome.result;
        // Only a wrong password is asked for again, and only when prompting and retrying are both
        // on. Attempts 1 and 2 may be repeated and attempt 3 ends the loop, so the user types at
        // most three times.
        const bool retry = result == kMRVPABPasswordError && (flags & kMRVCertifyPrompt) != 0 &&
                           (flags & kMRVCertifyRetry) != 0 && attempt <= 2;
        if (!retry) break;
        mrvRunWarningAlert("IDS_GBK_WRN_IGNORE_PASSWORD (part 1)",
                           "IDS_GBK_WRN_IGNORE_PASSWORD (part 2)", {"IDOK"});
    }
    return result;
}

std::uint32_t Facade::LstkDevice_ReadData_outRecordData_withFlag_inPassword_allowShowPassUI(
    const void*, Datas* outData, std::uint32_t flags, const std::string* password,
    bool allowShowPassUI) {
    MRV_LOG_TRACE("Begin");
    if (outData == nullptr) {
        MRV_LOG_ERROR("invalid pNewData");
        return kMRVFacadeNoDataSet;
    }
    if (password == nullptr) {
        MRV_LOG_ERROR("invalid lpwPassword");
        return kMRVPABBadArgument;
    }
    return withTargetClient(*this, [&](PAB* client) {
        // Versions above 2 are read in one bulk download, the others entry by entry: 3 downloads,
        // 2 uses the entry commands. Only the download can prompt, so allowShowPassUI has no
        // effect on the other way, and a password typed there ends up in outData->password().
        if (mrvFacadeTarget().interfaceVersion > 2) {
            return ReadDeviceData_With_PabDownload_outRecordData_withFlag_inPassword_outPassword_allowShowPassUI_enableCancel(
                client, outData, flags, password, &outData->password(), allowShowPassUI, true);
        }
        return ReadDeviceData_With_GetPab_outRecordData_withFlag_inPassword_enableCancel(
            client, outData, flags, password, true);
    });
}

// Records are appended to outData as they arrive: whatever its lists held before stays, and a run
// that ends midway leaves the part already read.
std::uint32_t Facade::ReadDeviceData_With_GetPab_outRecordData_withFlag_inPassword_enableCancel(
    PAB* client, Datas* outData, std::uint32_t flags, const std::string* password,
    bool enableCancel) {
    if (client == nullptr || outData == nullptr) {
        MRV_LOG_ERROR("Invalid Parameter");
        return kMRVPABBadArgument;
    }
    const MRVRunSpec spec{"IDS_DEV_STS_READ", enableCancel, false, flags, kMRVPABSuccess};
    return mrvRunOnWorker(delegate_, spec,
                          [&](MRVRunContext& run) {
                              EntryReader(*client, run, *outData).read(flags, password);
                          })
        .result;
}

// Tries the given password first, without a prompt, and asks only after the device has refused it.
// Each typed password starts a new download.
std::uint32_t Facade::
    ReadDeviceData_With_PabDownload_outRecordData_withFlag_inPassword_outPassword_allowShowPassUI_enableCancel(
        PAB* client, Datas* outData, std::uint32_t flags, const std::string* password,
        std::string* outPassword, bool allowShowPassUI, bool enableCancel) {
    if (client == nullptr || outData == nullptr) return kMRVPABBadArgument;
    // A working copy, so that the caller's password stays untouched while typed ones take its
    // place; it is erased before returning.
    std::string cell = password != nullptr ? *password : std::string();
    std::uint32_t result = kMRVPABGeneralError;
    for (int attempt = 0;; ++attempt) {
        const MRVRunSpec spec{"IDS_DEV_STS_READ", enableCancel, true, flags, kMRVPABGeneralError};
        const std::uint32_t bulkPassword = mrvBulkPassword(cell);
        const MRVRunOutcome outcome = mrvRunOnWorker(delegate_, spec, [&](MRVRunContext& run) {
            if (run.cancelled()) return;
            const std::uint32_t status = client->pab_PabDownload_inPassw_outRecordDatas(
                mrvSecurityCheckOf(flags), bulkPassword, outData);
            // A download that fails while a cancel is pending is reported as cancelled, not as a
            // device error. One that finished with 0 stays a success.
            run.setResult(status != 0 && run.cancelRequestPending() ? kMRVFacadeCancelled : status);
        });
        result = outcome.result;
        // Attempts count from 0, and the one numbered 3 is the last: one download with the given
        // password and at most three with typed ones.
        if (outcome.stopped || !allowShowPassUI || result != kMRVPABPasswordError || attempt > 2)
            break;
        // The first prompt comes without a warning, because the user has not typed anything wrong
        // yet.
        if (attempt != 0) {
            mrvRunWarningAlert("IDS_GBK_WRN_IGNORE_PASSWORD (part 1)",
                               "IDS_GBK_WRN_IGNORE_PASSWORD (part 2)", {"IDOK"});
        }
        bool cancel = false;
        std::string typed;
        if (delegate_ != nullptr) {
            typed = delegate_->requestCertificatePassword_andBundle_digitsModeOn_outCancel(
                mrvLibraryString("IDS_PWD_ADMIN"),
                mrvLibraryBundle().value_or(platform::BundleInfo{}), true, &cancel);
        }
        if (cancel) {
            mrvWipeText(typed);
            result = kMRVFacadeCancelled;
            break;
        }
        // The typed password serves twice: as the next attempt's, and as the one the caller gets
        // back for later commands. Both old values are erased first.
        if (outPassword != nullptr) {
            mrvWipeText(cell);
            cell = typed;
            mrvWipeText(*outPassword);
            *outPassword = std::move(typed);
        }
        mrvWipeText(typed);
    }
    mrvWipeText(cell);
    return result;
}
