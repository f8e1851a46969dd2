// Writing the address book back: the device is read first and compared with what the caller
// read, then each part that needs it is replaced (deletions before sets), the subject and body
// always, and the device is read again into the result.
#include "Listernak/DeviceAccess/CheckModification.h"
#include "Listernak/DeviceAccess/LstkDevice.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/PABRecords.h"

namespace Lstk {

namespace {

// The one device result that WriteFax() handles itself; other codes travel on as exceptions.
constexpr std::int64_t kResultDataInUse = 1019;

// Adds up the list sizes of the named kinds in 64 bits. Two fax numbers and one group give 0 + 2 +
// 1 = 3.
template <class... Records>
std::int64_t CountOf(const LSTKDATA& data) {
    return (std::int64_t{0} + ... + static_cast<std::int64_t>(data.Records<Records>().size()));
}

// One write of the changed parts. It keeps references to both data sets, so these must outlive it,
// and Wrote() can still be asked after Run() has thrown.
class DeviceUpdate {
public:
    DeviceUpdate(PAB::Accessor& accessor, const LSTKDATA& current, const LSTKDATA& newData,
                 std::uint32_t flags)
        : accessor_(accessor),
          current_(current),
          new_(newData),
          progress_("IDS_DEV_STS_UPDATE", flags, false) {}

    std::uint32_t Run(std::uint32_t flags, CFStringRef password, const ModifiedParts& parts);
    // Whether the device took some command of the write.
    bool Wrote() const { return wrote_; }

private:
    struct Canceled {};

    template <class Record>
    void Delete() {
        // Deletes by the records just read from the device, not by the new ones, so entries the
        // caller never saw go too.
        Done(PAB::DeletePABDataEntry(accessor_, check_, passcode_, current_.Records<Record>(),
                                     PABIdleProc, progress_.Dialog()));
    }
    template <class Record>
    void Set(bool partEnds = false) {
        Done(PAB::SetPABDataEntry(accessor_, check_, passcode_, new_.Records<Record>(), PABIdleProc,
                                  progress_.Dialog()),
             partEnds);
    }
    // Progress after a command; the cancel counts only where a part ends.
    void Done(std::int64_t records, bool partEnds = false) {
        // Reached only when the command returned without throwing, which is what makes Wrote() a
        // sign that the device may have changed.
        wrote_ = true;
        done_ += records;
        // The write fills the range from 10 to 100. With total_ at 4 and one subject record done,
        // the report is 10 + 1 * 90 / 4 = 32.
        const bool canceled = progress_.Report(10 + static_cast<int>(done_ * 90 / total_));
        // Stopping between a deletion and its set would leave the device without those records, so
        // a cancel seen there is not acted on.
        if (partEnds && canceled) throw Canceled();
    }
    // 0, or LSTKERR_PAB_IN_USE when the device refused the fax part for a fax job.
    std::uint32_t WriteFax();

    PAB::Accessor& accessor_;
    const LSTKDATA& current_;
    const LSTKDATA& new_;
    OperationProgress progress_;
    PAB::SecurityCheck check_ = PAB::kSecurityNone;
    std::uint16_t passcode_ = 0;
    // Starting weight for the subject and body, which are always written; Run() adds the records
    // of each changed part. Being above zero, it also keeps the division in Done() valid.
    std::int64_t total_ = 4;
    std::int64_t done_ = 0;
    bool wrote_ = false;
};

std::uint32_t DeviceUpdate::WriteFax() {
    LSTK_LOG(kLogDeviceProgress, "LSTK UpdateDeviceData: Updating fax\n");
    // Taken before the first command, because a refusal may come after some fax records were
    // already counted.
    const std::int64_t before = done_;
    try {
        Done(PAB::DeleteAndSetPABDataEntry(
            accessor_, check_, passcode_, current_.Records<tag_LSTK_FAX>(),
            new_.Records<tag_LSTK_FAX>(), PABIdleProc, progress_.Dialog()));
        Delete<tag_LSTK_FAX_GROUP>();
        Set<tag_LSTK_FAX_GROUP>(true);
        return LSTKERR_NOERR;
    } catch (const MacUtilities::ErrorCodeException& e) {
        // Only the refusal for a fax job is absorbed here. A Canceled thrown at the end of the
        // part is another type and passes through to Run().
        if (e.GetErrorCode() != kResultDataInUse) throw;
    }
    // The rest of the fax part is skipped; its records count as done.
    done_ = before;
    // Done() below sets wrote_ although no command was sent. Without restoring it, a later refusal
    // with nothing written would look like a partial write and cause a re-read instead of the
    // plain error.
    const bool wrote = wrote_;
    Done(CountOf<tag_LSTK_FAX, tag_LSTK_FAX_GROUP>(current_) +
             CountOf<tag_LSTK_FAX, tag_LSTK_FAX_GROUP>(new_),
         true);
    wrote_ = wrote;
    return LSTKERR_PAB_IN_USE;
}

std::uint32_t DeviceUpdate::Run(std::uint32_t flags, CFStringRef password,
                                const ModifiedParts& parts) {
    try {
        if (progress_.Report(0)) return LSTKERR_CANCEL;
        if (const std::uint32_t status =
                CheckLock(accessor_, flags, password, 0, progress_.Dialog(), check_)) {
            return status;
        }
        passcode_ = PasscodeOf(password);
        if (progress_.Report(10)) return LSTKERR_CANCEL;
        // All parts are added to the total before the first write, so the percentage does not fall
        // back when a later part begins.
        if (parts.fax) {
            total_ += CountOf<tag_LSTK_FAX, tag_LSTK_FAX_GROUP>(current_) +
                      CountOf<tag_LSTK_FAX, tag_LSTK_FAX_GROUP>(new_);
        }
        if (parts.email) {
            total_ += CountOf<tag_LSTK_EMAIL, tag_LSTK_EMAIL_GROUP>(current_) +
                      CountOf<tag_LSTK_EMAIL, tag_LSTK_EMAIL_GROUP>(new_);
        }
        if (parts.server) {
            total_ +=
                CountOf<tag_LSTK_SERVERADDRESS>(current_) + CountOf<tag_LSTK_SERVERADDRESS>(new_);
        }

        // Keeps LSTKERR_PAB_IN_USE from the fax part while the remaining parts are still written.
        std::uint32_t status = LSTKERR_NOERR;
        if (parts.fax) {
            status = WriteFax();
        }
        if (parts.email) {
            LSTK_LOG(kLogDeviceProgress, "LSTK UpdateDeviceData: Updating email\n");
            // Groups name their members by id, so they are deleted before the addresses and set
            // again only after the new addresses are there.
            Delete<tag_LSTK_EMAIL_GROUP>();
            Delete<tag_LSTK_EMAIL>();
            Set<tag_LSTK_EMAIL>();
            Set<tag_LSTK_EMAIL_GROUP>(true);
        }
        if (parts.server) {
            LSTK_LOG(kLogDeviceProgress, "LSTK UpdateDeviceData: Updating server\n");
            Delete<tag_LSTK_SERVERADDRESS>();
            Set<tag_LSTK_SERVERADDRESS>(true);
        }
        LSTK_LOG(kLogDeviceProgress, "LSTK UpdateDeviceData: Updating subject/body\n");
        Set<tag_LSTK_EMAIL_SUBJECT>();
        Set<tag_LSTK_EMAIL_BODY>();
        progress_.Report(100);
        progress_.Close();
        return status;
    } catch (const Canceled&) {
        // Comes from the end of a part; the parts finished before it stay written.
        return LSTKERR_CANCEL;
    }
}

}  // namespace

std::uint32_t UpdateDeviceData(PAB::Accessor& accessor, const LSTKDATA& oldData,
                               const LSTKDATA& newData, LSTKDATA& outNewData, std::uint32_t flags,
                               CFStringRef password) {
    std::uint32_t result = LSTKERR_NOERR;
    if ((flags & kFlagReadOnly) == 0) {
        // The device's present contents serve twice: for the comparison, and as the list of
        // records to delete.
        std::unique_ptr<LSTKDATA> current(new (std::nothrow) LSTKDATA);
        if (current == nullptr) return LSTKERR_MEMORY;
        // Cancelling is enabled for this read because nothing has been written yet; the re-reads
        // after the write pass false.
        if (const std::uint32_t status = ReadDeviceData(accessor, *current, flags, password, true))
            return status;
        ModifiedParts parts;
        // A non-zero status, such as LSTKERR_CANCEL when the user declines to overwrite, ends the
        // call before the device is changed.
        if (const std::uint32_t status =
                CheckModification(oldData, newData, *current, flags, false, parts)) {
            return status;
        }
        DeviceUpdate update(accessor, *current, newData, flags);
        try {
            result = update.Run(flags, password, parts);
        } catch (const MacUtilities::ErrorCodeException& e) {
            // With no command taken the device is unchanged, so the exception goes on to the
            // caller and outNewData stays untouched.
            if (!update.Wrote()) throw;
            // Some parts were taken: the caller gets the device's data with the refusal.
            result = MapError(e);
            LSTK_LOG(kLogDeviceFailure, "LSTK UpdateDeviceData: err %08x, re-reading.\n", result);
            if (const std::uint32_t status =
                    ReadDeviceData(accessor, outNewData, flags, password, false)) {
                return status;
            }
            // Returns here so that the fax lists just read are kept even when result is
            // LSTKERR_PAB_IN_USE; the clearing below is meant for a skipped fax part.
            return result;
        }
    }
    if (result != LSTKERR_NOERR && result != LSTKERR_PAB_IN_USE) {
        LSTK_LOG(kLogDeviceFailure, "LSTK UpdateDeviceData: err %08x\n", result);
        return result;
    }
    LSTK_LOG(kLogDeviceProgress, "LSTK UpdateDeviceData: re-reading.\n");
    // Runs for the read-only flag too, where it is the whole operation. outNewData is first filled
    // after the writes have ended, so it may be the same object as oldData or newData. A failed
    // read replaces the earlier result.
    if (const std::uint32_t status = ReadDeviceData(accessor, outNewData, flags, password, false))
        result = status;
    if (result == LSTKERR_PAB_IN_USE) {
        // The fax part was not written, so the caller gets empty fax lists together with the code
        // instead of the device's old ones.
        outNewData.Records<tag_LSTK_FAX>().clear();
        outNewData.Records<tag_LSTK_FAX_GROUP>().clear();
    }
    return result;
}

}  // namespace Lstk
