// The reader of both variants and the server-record check.

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/MRVUTF16LE.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookGAD.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVGADParser.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"

using GAD = comKorvalenNdLoomfieldScannerMRVAddressBookGAD;
using Parser = comKorvalenNdLoomfieldScannerMRVGADParser;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

namespace {

constexpr std::uint32_t kFormatError = 0x20000008;
// Accepted for the PC-fax variant only; a device address book under this header is refused.
constexpr char kEarlierHeader[] = "DALO_MORVI_AIO_ADDRESS_BOOK_1000";
constexpr char kDeviceDataHeader[] = "PLOV-WQS";

// The caller's expected header is accepted for either variant; the fixed names are a second
// chance. With another header expected, "PLOV-WQS" still opens a device address book but not a
// PC-fax file.
bool acceptHeader(const std::string& found, const std::string& expected, bool isMyFax) {
    if (found == expected) return true;
    MRV_LOG_DEBUG("Checking GAD header.");
    if (isMyFax && found == kEarlierHeader) {
        MRV_LOG_DEBUG("GAD file of the earlier product generation.");
        return true;
    }
    return isMyFax ? found == kMRVGADHeader : found == kDeviceDataHeader;
}

// The indexes the group decoders link against, over the data set's lists as they grow.
struct MemberIndexes {
    // Built once, before the first record is read, and used for all groups of the file. Servers
    // have no index because no group record links to them.
    explicit MemberIndexes(const comKorvalenNdLoomfieldScannerMRVRecordDatas& data)
        : myFax(data.myFaxAddrs()), fax(data.deviceFaxAddrs()), email(data.deviceEmailAddrs()) {}
    MRVGADMemberIndex<comKorvalenNdLoomfieldScannerMRVMyFaxAddress> myFax;
    MRVGADMemberIndex<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress> fax;
    MRVGADMemberIndex<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress> email;
};

// One record's decoding and adding, tag by tag.
class RecordStep {
public:
    // Buffer, data set and reader are held by reference, so a step must not outlive the call that
    // made it. The device may be null.
    RecordStep(MRVGADBuffer& in, comKorvalenNdLoomfieldScannerMRVRecordDatas& data,
               const comKorvalenNdLoomfieldScannerMRVDeviceInformation* device, const GAD& gad)
        : in_(in), data_(data), device_(device), gad_(gad), indexes_(data) {}

    // Expects the tag to be consumed already and checked with tagOfVariant. Each call takes one
    // record from the buffer and returns 0 or the status that ends the reading.
    std::uint32_t run(int tag) {
        switch (tag) {
            case GAD_IND:
                return add(Parser::getMyFaxRecordFromData(in_),
                           &Facade::LSTKData_Add_MyFax_inNum_inMyFax,
                           "LSTKData_Add_MyFax read failed ( GAD_IND myfax record is NULL) ",
                           "LSTKData_Add_MyFax read failed with error: %d");
            case GAD_GRP:
                // The group decoder resolves member numbers through the index, so a group placed
                // before its entries in the file would not find them.
                return add(
                    Parser::getMyFaxGroupRecordFromData_withMemberRecords(in_, indexes_.myFax),
                    &Facade::LSTKData_Add_MyFaxGroup_inNum_inMyFaxGroup,
                    "LSTKData_Add_MyFaxGroup read failed ( GAD_GRP record is NULL) ",
                    "LSTKData_Add_MyFaxGroup read failed with error: %d");
            case GAD_FAX_IND:
                return add(Parser::getFaxRecordFromData(in_), &Facade::LSTKData_Add_Fax_inNum_inFax,
                           "LSTKData_Add_Fax read failed ( GAD_FAX_IND record is NULL) ",
                           "LSTKData_Add_Fax read failed with error: %d");
            case GAD_FAX_GRP:
                return add(Parser::getFaxGroupRecordFromData_withMemberRecords(in_, indexes_.fax),
                           &Facade::LSTKData_Add_FaxGroup_inNum_inFaxGroup,
                           "LSTKData_Add_FaxGroup read failed ( GAD_FAX_GRP record is NULL) ",
                           "LSTKData_Add_FaxGroup read failed with error: %d");
            case GAD_EMAIL_IND:
                return add(Parser::getEmailRecordFromData(in_),
                           &Facade::LSTKData_Add_Email_inNum_inEmail,
                           "LSTKData_Add_Email read failed ( GAD_EMAIL_IND record is NULL) ",
                           "LSTKData_Add_Email read failed with error: %d");
            case GAD_EMAIL_GRP:
                return add(
                    Parser::getEmailGroupRecordFromData_withMemberRecords(in_, indexes_.email),
                    &Facade::LSTKData_Add_EMailGroup_inNum_inEmailGroup,
                    "LSTKData_Add_EMailGroup read failed ( GAD_EMAIL_GRP record is NULL) ",
                    "LSTKData_Add_EMailGroup read failed with error: %d");
            case GAD_SVR_ADRS:
                return addServer();
            case GAD_EMAIL_SUBJECT:
                // A missing text is no failure here: the data set keeps the subject it had and
                // reading goes on. The body below is treated alike.
                if (auto text = Parser::getEmailSubjectFromData(in_))
                    data_.setEmailSubject(std::move(*text));
                return 0;
            // Any tag without a case of its own ends up here and would be read as a body, which is
            // why the variant check has to come first.
            default:  // GAD_EMAIL_BODY
                if (auto text = Parser::getEmailBodyFromData(in_))
                    data_.setEmailBody(std::move(*text));
                return 0;
        }
    }

private:
    // The common path of the records: a null pointer is the decoder's refusal and becomes a format
    // error, while the status of the adding call is passed on unchanged. That is how a passed
    // limit reaches the caller as 0x20000002.
    template <class T, class AddFn>
    std::uint32_t add(const std::shared_ptr<T>& record, AddFn addFn, const char* refusedLine,
                      const char* addFailedFormat) {
        if (!record) {
            MRV_LOG_ERROR(refusedLine);
            return kFormatError;
        }
        const std::uint32_t status = (facade_.*addFn)(&data_, 1, record);
        if (status != 0) MRV_LOG_ERRORF(addFailedFormat, static_cast<int>(status));
        return status;
    }

    // Servers need a step of their own, because the check against the device falls between
    // decoding and adding. A record that fails it does not enter the data set.
    std::uint32_t addServer() {
        const auto record = Parser::getServerRecordFromData(in_);
        if (!record) {
            MRV_LOG_ERROR("LSTKData_Add_ServerAddress read failed ( GAD_SVR_ADRS record is NULL) ");
            return kFormatError;
        }
        if (device_ != nullptr &&
            !gad_.validateServerRecordFieldsInfo_withConnectingDeviceInfo(record.get(), device_)) {
            MRV_LOG_ERROR("GAD file, server item is bad format");
            return kFormatError;
        }
        // The message for a null record can stay empty, since null was already handled above.
        return add(record, &Facade::LSTKData_Add_ServerAddress_inNum_inServer, "",
                   "LSTKData_Add_ServerAddress read failed with error: %d");
    }

    MRVGADBuffer& in_;
    comKorvalenNdLoomfieldScannerMRVRecordDatas& data_;
    const comKorvalenNdLoomfieldScannerMRVDeviceInformation* device_;
    const GAD& gad_;
    MemberIndexes indexes_;
    Facade facade_;
};

// The device branch is a range test, so it depends on the device tags lying between GAD_FAX_IND
// and GAD_EMAIL_BODY, with the two PC-fax tags outside.
bool tagOfVariant(int tag, bool isMyFax) {
    return isMyFax ? (tag == GAD_IND || tag == GAD_GRP)
                   : (tag >= GAD_FAX_IND && tag <= GAD_EMAIL_BODY);
}

}  // namespace

// The header is consumed first, then tag and record alternate until the buffer is empty. Since
// records go straight into the data set, a caller that wants all or nothing should pass a fresh
// one.
std::uint32_t GAD::readGADToRecordData_outRecordDatas_inHeader_isMyFax_connectingDeviceInfo(
    MRVGADBuffer& in, Datas* data, const std::string& header, bool isMyFax,
    const comKorvalenNdLoomfieldScannerMRVDeviceInformation* device) const {
    // An empty buffer is an argument error, while a buffer with bytes but no complete header is a
    // format error.
    if (data == nullptr || header.empty() || in.empty()) return kMRVPABBadArgument;
    MRV_LOG_TRACE("Begin");
    const auto found = Parser::readToTagAndSeekData_toTag(in, GAD_END);
    if (!found) {
        MRV_LOG_ERROR("ReadGAD: header read failed.");
        return kFormatError;
    }
    if (!acceptHeader(mrvStringFromUTF16LE(*found), header, isMyFax)) {
        MRV_LOG_ERROR("ReadGAD: bad header.");
        return kFormatError;
    }
    // A single step serves the whole file, so its indexes cover the entries added by earlier
    // rounds of the loop.
    RecordStep step(in, *data, device, *this);
    // A file may end only between records. One that holds just the header is valid and adds
    // nothing.
    while (!in.empty()) {
        const int tag = Parser::GADRead_Tag(in);
        // A tag with nothing behind it has no record. A single stray byte is not caught here,
        // because reading the tag leaves it in the buffer and yields 65535, which the next check
        // refuses.
        if (in.empty()) {
            MRV_LOG_ERROR("ReadGAD: tag read failed.");
            return kFormatError;
        }
        if (!tagOfVariant(tag, isMyFax)) {
            MRV_LOG_ERRORF("ReadGAD: unknown tag %d", tag);
            return kFormatError;
        }
        const std::uint32_t status = step.run(tag);
        if (status != 0) return status;
    }
    MRV_LOG_TRACE("End");
    return 0;
}

// Only texts for an ANSI-only device are checked, each by the record's own validator; the first
// invalid one decides.
bool GAD::validateServerRecordFieldsInfo_withConnectingDeviceInfo(
    const comKorvalenNdLoomfieldScannerMRVDeviceServerAddress* record,
    const comKorvalenNdLoomfieldScannerMRVDeviceInformation* device) const {
    // This comes before the null test on the record, so without a device even a null record
    // passes.
    if (device == nullptr) return true;
    if (record == nullptr) {
        MRV_LOG_ERROR("server record is nil");
        return false;
    }
    const bool smb = record->serverType() == kMRVServerTypeSMB;
    // Each protocol has its own flag. A type that is neither SMB nor FTP gives false and is
    // accepted without a look at its texts.
    const bool ansiOnly =
        smb ? device->serverAddrSmbAnsiOnly()
            : record->serverType() == kMRVServerTypeFTP && device->serverAddrFtpAnsiOnly();
    if (!ansiOnly) return true;
    // Absent and empty texts are not validated, so an optional field left blank does not fail the
    // record.
    const auto filled = [](const std::optional<std::string>& t) { return t && !t->empty(); };
    if (filled(record->path()) && !record->validatePath_error(record->path(), nullptr)) {
        MRV_LOG_ERRORF("serverRecord.path is invalid: %s", record->path()->c_str());
        return false;
    }
    // The share is checked for SMB only; an FTP record with an unusable share still passes.
    if (smb && filled(record->share()) && !record->validateShare_error(record->share(), nullptr)) {
        MRV_LOG_ERRORF("serverRecord.share is invalid: %s", record->share()->c_str());
        return false;
    }
    if (filled(record->user()) && !record->validateUser_error(record->user(), nullptr)) {
        MRV_LOG_ERRORF("serverRecord.user is invalid: %s", record->user()->c_str());
        return false;
    }
    // The validator needs the plain password, so it is decoded for this check alone. A record that
    // yields no plain password is accepted.
    auto plain = mrv_pab::plainServerPassword(record->password());
    if (!plain) return true;
    const bool valid = record->validatePassword_error(plain, nullptr);
    // The result is stored first so that the plain text is wiped whether or not it was valid. The
    // message below leaves out the value, unlike those for the other fields.
    mfp::secureWipe(plain->data(), plain->size());
    if (!valid) MRV_LOG_ERROR("password is invalid");
    return valid;
}
