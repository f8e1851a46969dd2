// Reading the device's address book: the password lock, the book information of the numbered
// kinds, then every kind, with the progress window told after each step.
#include "Listernak/DeviceAccess/LstkDevice.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/PABRecords.h"

namespace Lstk {

namespace {

// The steps of one read, over one accessor and one progress window.
class DeviceRead {
public:
    DeviceRead(PAB::Accessor& accessor, LSTKDATA& data, std::uint32_t flags, bool enableCancel)
        : accessor_(accessor), data_(data), progress_("IDS_DEV_STS_READ", flags, enableCancel) {}

    std::uint32_t Run(std::uint32_t flags, CFStringRef password);

private:
    // Thrown by Report() out of whichever step is running and caught only in Run(), which turns it
    // into LSTKERR_CANCEL, so no step has to hand a cancel back itself.
    struct Canceled {};

    void Report(int percent) {
        if (progress_.Report(percent)) throw Canceled();
    }
    template <class Record>
    int SpecInfo() {
        return PAB::GetPABSpecInfo(accessor_, check_, passcode_, data_.Records<Record>(),
                                   PABIdleProc, progress_.Dialog());
    }
    template <class Record>
    int Entries() {
        return PAB::GetPABDataEntry(accessor_, check_, passcode_, data_.Records<Record>(),
                                    data_.Limit<Record>(), PABIdleProc, progress_.Dialog());
    }
    // Reads a kind and reports the records read so far against the total.
    template <class Record>
    void EntriesWithReport() {
        // The count grows before the report, so the bar shows finished kinds. With 6 numbered
        // records total_ is 8, and 2 fax records give 20 + 2 * 80 / 8 = 40. The product is formed
        // in 64 bits before the division.
        read_ += Entries<Record>();
        Report(20 + static_cast<int>(std::int64_t{read_} * 80 / total_));
    }

    PAB::Accessor& accessor_;
    LSTKDATA& data_;
    OperationProgress progress_;
    // Filled in by CheckLock() and then passed with every command, so the lock has to be checked
    // before the first SpecInfo() or Entries() call.
    PAB::SecurityCheck check_ = PAB::kSecurityNone;
    std::uint16_t passcode_ = 0;
    std::int64_t total_ = 2;
    std::int64_t read_ = 0;
};

std::uint32_t DeviceRead::Run(std::uint32_t flags, CFStringRef password) {
    try {
        Report(0);
        passcode_ = PasscodeOf(password);
        if (const std::uint32_t status =
                CheckLock(accessor_, flags, password, passcode_, progress_.Dialog(), check_)) {
            return status;
        }
        Report(3);

        LSTK_LOG(kLogDeviceProgress, "LSTK ReadDeviceData: Getting specs\n");
        std::int64_t current = SpecInfo<tag_LSTK_FAX>();
        Report(7);
        current += SpecInfo<tag_LSTK_FAX_GROUP>();
        Report(10);
        current += SpecInfo<tag_LSTK_EMAIL>();
        Report(13);
        current += SpecInfo<tag_LSTK_EMAIL_GROUP>();
        Report(17);
        current += SpecInfo<tag_LSTK_SERVERADDRESS>();
        Report(20);
        // The 2 stands for the subject and the body, which the five steps above do not count. It
        // also keeps the divisor above zero when the device holds no numbered records.
        total_ = current + 2;

        LSTK_LOG(kLogDeviceProgress, "LSTK ReadDeviceData: Getting fax\n");
        EntriesWithReport<tag_LSTK_FAX>();
        EntriesWithReport<tag_LSTK_FAX_GROUP>();
        LSTK_LOG(kLogDeviceProgress, "LSTK ReadDeviceData: Getting email\n");
        EntriesWithReport<tag_LSTK_EMAIL>();
        EntriesWithReport<tag_LSTK_EMAIL_GROUP>();
        LSTK_LOG(kLogDeviceProgress, "LSTK ReadDeviceData: Getting server\n");
        EntriesWithReport<tag_LSTK_SERVERADDRESS>();
        LSTK_LOG(kLogDeviceProgress, "LSTK ReadDeviceData: Getting subject/body\n");
        EntriesWithReport<tag_LSTK_EMAIL_SUBJECT>();
        // Read without a report of its own; the 100 below covers it.
        Entries<tag_LSTK_EMAIL_BODY>();
        // Goes to the window directly instead of through Report(), so a cancel arriving once
        // everything is read does not turn a complete read into LSTKERR_CANCEL.
        progress_.Report(100);
        progress_.Close();
        return LSTKERR_NOERR;
    } catch (const Canceled&) {
        // Nothing is rolled back here: kinds read before the cancel stay in the caller's data.
        return LSTKERR_CANCEL;
    }
}

}  // namespace

std::uint32_t ReadDeviceData(PAB::Accessor& accessor, LSTKDATA& data, std::uint32_t flags,
                             CFStringRef password, bool enableCancel) {
    DeviceRead read(accessor, data, flags, enableCancel);
    return read.Run(flags, password);
}

}  // namespace Lstk
