// Reading and updating the device's address book through the facade: the connection loop with
// retry and another method, passcode certification for the older protocol versions, and the
// data set moved into and out of the document's records.
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/AddBookClass/PanelController/MRVCVNoDevicePanel.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "Logger/Logger.h"
#include "platform/defaults/UserDefaults.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

namespace {

// Moves the address book between device and document and reports failures as status codes.
// connectionLoop repeats readFromDevice until it yields data or the user gives up; takeReadData
// then adds the records and keeps a copy as lastReadData. updateDevice_error takes that copy as
// the old state to update against, or an empty set when nothing was read. Reading, certifying and
// updating share the password in currentData, and connectingDeviceInfor_ supplies the protocol
// version that decides whether certification is tried.
constexpr std::uint32_t kGeneralFailure = 0x20000001;
constexpr std::uint32_t kPasswordRequired = 0x20000003;
constexpr std::uint32_t kCancelled = 0x20000004;
constexpr std::uint32_t kBadArgument = 0x20000006;
constexpr std::uint32_t kChecksumError = 0x20000011;
constexpr std::uint32_t kFaxJobPending = 0x20000012;
constexpr std::uint32_t kProductNameUnreadable = 0x20000102;
constexpr std::uint32_t kReadFlags = 8;
constexpr std::uint32_t kUpdateFlags = 0x28;
constexpr std::uint32_t kCertifyFlags = 31;

std::uint16_t connectionMethodKey() {
    return static_cast<std::uint16_t>(
        platform::defaults::UserDefaults::standardUserDefaults().integerForKey(
            "ConnectPrinterKey"));
}

// Off line unless the status query's highest byte says on line; none when on line.
std::optional<std::uint32_t> usbOffLine() {
    // Only USB is probed here. For the other methods none means "not asked", and the read itself
    // has to find out.
    if (connectionMethodKey() != 0) return std::nullopt;
    const std::uint32_t status = Facade().LstkDevice_GetStatus_withFlag(nullptr, 0);
    // 0x21000000 shifted by 24 bits gives 0x21, on line; 0x20000001 gives 0x20 and is returned
    // whole, so callers can pass it on as their own status.
    if ((status >> 24) == 0x21) return std::nullopt;
    return status;
}

// Fetch is a pointer to the facade's getter for one record kind. An index that fails or yields no
// record is skipped, and the others still follow in index order.
template <class Record, class Fetch>
void collect(Facade& facade, Datas& data, std::uint32_t count, Fetch fetch,
             std::vector<MRVAddressRecordPointer>& out) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::shared_ptr<Record> record;
        if ((facade.*fetch)(&data, i, &record) == 0 && record) out.push_back(record);
    }
}

}  // namespace

// The facade gets the address of the password in currentData, the same string the read and update
// calls pass in, so a second attempt uses the outcome without any copying.
std::uint32_t MRVAddressDocument::certifyPassword() {
    Facade facade(this);
    return facade.LstkDevice_CertificationPassword_withFlag_outPassword(
        nullptr, kCertifyFlags, &dataController_->currentData().password());
}

// Returns null on failure, with the reason in status. It leaves the document's records and
// lastReadData alone; replacing them is the caller's job once data have arrived.
std::shared_ptr<Datas> MRVAddressDocument::readFromDevice(std::uint32_t* status) {
    if (status == nullptr) {
        MRV_LOG_ERROR("invalid parameters");
        return nullptr;
    }
    if (const auto offLine = usbOffLine()) {
        *status = *offLine;
        return nullptr;
    }
    // A stored address that is no host is never asked for its product name nor read.
    if (connectionMethodKey() == 1 && !storedAddressIsHost()) {
        *status = kGeneralFailure;
        return nullptr;
    }
    // Must run before the version is taken below: it fills connectingDeviceInfor_ for the current
    // device and sets the destination again with those properties.
    if (getDeviceAnsiFlagAndPabVersionInfo() == kProductNameUnreadable) {
        *status = kProductNameUnreadable;
        return nullptr;
    }
    const std::uint32_t version = connectingDeviceInfor_->pabVersion();
    std::string& password = dataController_->currentData().password();
    auto data = std::make_shared<Datas>();
    // Each attempt starts from an empty data set, so records from a failed read can't mix with
    // those of the next.
    const auto read = [&] {
        *data = Datas();
        Facade facade(this);
        return facade.LstkDevice_ReadData_outRecordData_withFlag_inPassword_allowShowPassUI(
            nullptr, data.get(), kReadFlags, &password, true);
    };
    std::uint32_t result = read();
    // Versions up to 2 get one certification and one more read. With version 2 and
    // kPasswordRequired, a certification result of 0 leads to the second read, while another
    // result becomes the status. From version 3 on, kPasswordRequired goes straight to the caller.
    if (version <= 2 && result == kPasswordRequired) {
        result = certifyPassword();
        if (result == 0) result = read();
    }
    if (result != 0) {
        *status = result;
        return nullptr;
    }
    // Data without a password leave the known one in place.
    if (!data->password().empty()) dataController_->currentData().setPassword(data->password());
    *status = 0;
    return data;
}

// Returns the new data set, or null on failure. Callers must look at status as well, because
// kFaxJobPending comes back together with data.
std::shared_ptr<Datas> MRVAddressDocument::updateDevice_error(const Datas* newData,
                                                              std::uint32_t* status) {
    if (newData == nullptr || status == nullptr) {
        MRV_LOG_ERROR("invalid parameters");
        if (status != nullptr) *status = kBadArgument;
        return nullptr;
    }
    if (const auto offLine = usbOffLine()) {
        *status = *offLine;
        return nullptr;
    }
    // A copy, because its address goes to the facade and lastReadData has to stay as it was if the
    // update fails.
    Datas old =
        dataController_->lastReadData() ? dataController_->lastReadData()->copyWithZone() : Datas();
    auto result = std::make_shared<Datas>();
    const std::uint32_t version = connectingDeviceInfor_->pabVersion();
    std::string& password = dataController_->currentData().password();
    const auto update = [&] {
        Facade facade(this);
        return facade
            .LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
                nullptr, &old, newData, result.get(), kUpdateFlags, &password, true);
    };
    std::uint32_t answer = update();
    // The same single certification and retry as in readFromDevice.
    if (version <= 2 && answer == kPasswordRequired) {
        answer = certifyPassword();
        if (answer == 0) answer = update();
    }
    // A pending fax job does not count as a failure: the base is still replaced below, but the new
    // password is adopted only when the answer is 0.
    if (answer != 0 && answer != kFaxJobPending) {
        *status = answer;
        return nullptr;
    }
    *status = answer;
    if (answer == 0 && !newData->password().empty()) {
        dataController_->currentData().setPassword(newData->password());
    }
    // The old state, as the facade left it, becomes the base of the next update. Failures returned
    // above, so they keep the previous base.
    dataController_->setLastReadData(std::make_shared<Datas>(old.copyWithZone()));
    return result;
}

// Leaving without data hides the device data here, so callers only have to deal with the null
// result. status may be null.
std::shared_ptr<Datas> MRVAddressDocument::connectionLoop(std::uint32_t* status) {
    std::uint32_t s = 0;
    for (;;) {
        if (auto data = readFromDevice(&s)) {
            if (status != nullptr) *status = s;
            return data;
        }
        // These two end the loop without the no-device panel and without an alert; the caller
        // learns the reason from status.
        if (s == kPasswordRequired || s == kCancelled) break;
        if (s == kChecksumError) {
            showDeviceAlertSheet(s);
            break;
        }
        // Answer 0 gives up and -1000 opens the connection method panel. The others read again,
        // after a new USB search if the answer is 1 and the method is USB.
        const platform::ui::ModalResponse answer = MRVCVNoDevicePanel::CVNoDevicePanel().runModal();
        if (answer == 0) break;
        if (answer == -1000) {
            // When this returns true the destination is already set, so the loop goes straight to
            // the next read.
            if (!connectionMethodPanel()) break;
            continue;
        }
        if (answer == 1 && connectionMethodKey() == 0) {
            // A USB location changes with the port, so it is looked up afresh and saved before the
            // destination is set again.
            const std::uint32_t location = Facade().locationIDOfMatchingUSBDevice();
            auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
            defaults.setInteger_forKey(location, "LocationID");
            defaults.synchronize();
            s = Facade(this)
                    .LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
                        nullptr, 0, std::string(), connectingDeviceInfor_->pabVersion(),
                        connectingDeviceInfor_.get());
            if (s != 0) break;
        }
    }
    setDeviceDataShowing(false);
    if (status != nullptr) *status = s;
    return nullptr;
}

// Gathers the records kind by kind, so they are handed over as faxes, fax groups, e-mails, e-mail
// groups and server addresses. It removes nothing: a caller replacing the book must take the old
// device records out first.
void MRVAddressDocument::addRecordsFrom_renumber(const Datas& source, bool renumber) {
    Datas& data = const_cast<Datas&>(source);  // the facade's access reads only
    Facade facade;
    Records records;
    collect<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(
        facade, data, facade.LSTKData_GetCount_Fax(&data),
        &Facade::LSTKData_GetAt_Fax_inIndex_outFax, records);
    collect<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(
        facade, data, facade.LSTKData_GetCount_FaxGroup(&data),
        &Facade::LSTKData_GetAt_FaxGroup_inIndex_outFaxGroup, records);
    collect<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(
        facade, data, facade.LSTKData_GetCount_Email(&data),
        &Facade::LSTKData_GetAt_Email_inIndex_outEmail, records);
    collect<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(
        facade, data, facade.LSTKData_GetCount_EMailGroup(&data),
        &Facade::LSTKData_GetAt_EMailGroup_inIndex_outEmailGroup, records);
    collect<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(
        facade, data, facade.LSTKData_GetCount_ServerAddress(&data),
        &Facade::LSTKData_GetAt_ServerAddress_inIndex_outServer, records);
    addRecordsFromArray_renumber_rename(&records, renumber, false);
    if (renumber) {
        forEachView([&](MRVAddressDocumentView& w) { w.selectAndScrollToRecords(records); });
    }
    // Only a whole book (a device read, a restore) carries the e-mail texts; an import's are
    // empty and would erase the device's at the next save.
    if (renumber) return;
    std::string subject, body;
    // A nonzero answer leaves the document's subject as it is; the body below follows the same
    // rule.
    if (facade.LSTKData_GetAt_EMailSubject_outEmailSubject(&data, &subject) == 0) {
        setEmailSubject(subject);
    }
    if (facade.LSTKData_GetAt_EMailBody_outEmailBody(&data, &body) == 0) setEmailBody(body);
}

// The counterpart of addRecordsFrom_renumber. It does not empty data first, so the caller decides
// what the records are added to.
void MRVAddressDocument::writeRecordsTo(Datas& data) {
    Facade facade;
    // static_pointer_cast makes no check at run time, so in each of these loops the class asked
    // for and the class cast to must be the same.
    for (const auto& r :
         sortedRecordsOfClass(comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind())) {
        facade.LSTKData_Add_Fax_inNum_inFax(
            &data, 1,
            std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(r));
    }
    for (const auto& r :
         sortedRecordsOfClass(comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind())) {
        facade.LSTKData_Add_FaxGroup_inNum_inFaxGroup(
            &data, 1, std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(r));
    }
    for (const auto& r :
         sortedRecordsOfClass(comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind())) {
        facade.LSTKData_Add_Email_inNum_inEmail(
            &data, 1,
            std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(r));
    }
    for (const auto& r :
         sortedRecordsOfClass(comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind())) {
        facade.LSTKData_Add_EMailGroup_inNum_inEmailGroup(
            &data, 1,
            std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(r));
    }
    for (const auto& r :
         sortedRecordsOfClass(comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind())) {
        facade.LSTKData_Add_ServerAddress_inNum_inServer(
            &data, 1,
            std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(r));
    }
    // Handed over even when empty, so a text cleared in the document is passed on as cleared.
    facade.LSTKData_Add_EMailSubject_inEmailSubject(&data, emailSubject());
    facade.LSTKData_Add_EMailBody_inEmailBody(&data, emailBody());
}

// A data set read from the device becomes the document's device records and the base of the
// next update.
void MRVAddressDocument::takeReadData(const std::shared_ptr<Datas>& data) {
    addRecordsFrom_renumber(*data, false);
    // A separate copy, so replacing the contents of data later does not shift the base that
    // updates and emailSettingsChangedSinceRead compare against.
    dataController_->setLastReadData(std::make_shared<Datas>(data->copyWithZone()));
}
