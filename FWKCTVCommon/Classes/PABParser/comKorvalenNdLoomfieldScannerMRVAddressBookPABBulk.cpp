// The bulk commands: the whole address book downloaded into a data set, or uploaded from one.
#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABPackEntries.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABReplyBody.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Logger/Logger.h"

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;

namespace {

// Sent with both the download and the upload command.
constexpr std::uint32_t kBulkVersion = 3;
// Must equal the number of entries in the two arrays of the upload.
constexpr std::uint16_t kUploadSections = 7;
// The reply opens with its length, which the image parser does not expect.
constexpr std::size_t kLengthBytes = 4;

}  // namespace

std::uint32_t PAB::pab_PabDownload_inPassw_outRecordDatas(std::int32_t securityCheck,
                                                          std::uint32_t password, Datas* outDatas) {
    // Both tests come before the command, so a bad call costs no traffic and leaves outDatas
    // alone.
    if (outDatas == nullptr || !m_scanExecute) {
        MRV_LOG_ERROR("parameters is invalid");
        return kMRVPABBadArgument;
    }
    const _MRVCommandPABDOWNLOADParam param{
        static_cast<std::uint8_t>(securityCheck), password, kBulkVersion, 0, {}};
    Bytes reply;
    const std::uint32_t status =
        mapError(m_scanExecute->RunCommand_PABDOWNLOAD_outData(param, &reply));
    if (status != kMRVPABSuccess) {
        MRV_LOG_ERRORF("can not download address from device. err = %d", static_cast<int>(status));
        // Wiped on this path too, since a failed command may already have filled part of the
        // reply.
        mfp::secureWipe(reply);
        return status;
    }
    const std::span<const std::uint8_t> body = mrv_pab::declaredReply(reply);
    // At exactly four bytes there is a length and nothing behind it, so the parser is not called.
    if (body.size() <= kLengthBytes) {
        MRV_LOG_ERROR("data is invalid");
        mfp::secureWipe(reply);
        return kMRVPABNoContent;
    }
    // `body` is a view into `reply`, so parsing must be finished before the wipe below. The result
    // is held in a variable for that reason.
    const std::uint32_t parsed =
        pab_PabDownload_ParseToRecords_outRecordDatas(body.subspan(kLengthBytes), outDatas);
    mfp::secureWipe(reply);
    return parsed;
}

// Packs the data set into one buffer of consecutive sections and sends it with a single command.
// Nothing is sent unless all the sections could be built.
std::uint32_t PAB::pab_PabUpload_securityCheck_inPassw(const Datas* datas,
                                                       std::int32_t securityCheck,
                                                       std::uint32_t password) {
    if (datas == nullptr || !m_scanExecute) return kMRVPABBadArgument;
    // Records go in the data set's own order, not sorted as in a backup.
    const Entries kinds[] = {mrv_pab::entriesOf(datas->deviceEmailAddrs()),
                             mrv_pab::entriesOf(datas->deviceFaxAddrs()),
                             mrv_pab::entriesOf(datas->deviceFaxGroups()),
                             mrv_pab::entriesOf(datas->deviceEmailGroups()),
                             mrv_pab::entriesOf(datas->deviceServerAddrs()),
                             mrv_pab::textEntry(datas->emailSubject()),
                             mrv_pab::textEntry(datas->emailBody())};
    // Runs parallel to the array above: the entry at an index is packed under the ID at the same
    // index. Reordering one without the other would write, say, fax records as e-mail addresses.
    const std::int32_t infoIDs[] = {0, 3, 4, 1, 2, 5, 6};
    _MRVCommandPABUPLOADParam param{
        static_cast<std::uint8_t>(securityCheck), password, kBulkVersion, kUploadSections, {}};
    for (std::size_t i = 0; i < std::size(infoIDs); ++i) {
        // Each call appends to param.data, so the sections follow one another in array order.
        const std::uint32_t status =
            pab_Create_PabUploadDataWith_inRecords_outPabData(infoIDs[i], &kinds[i], &param.data);
        if (status != kMRVPABSuccess) {
            // The sections built before the failure hold address data, so they are wiped as well.
            mfp::secureWipe(param.data);
            return status;
        }
    }
    const std::uint32_t status = mapError(m_scanExecute->RunCommand_PABUPLOAD(param));
    // The command has run by now, so its copy is no longer needed.
    mfp::secureWipe(param.data);
    return status;
}
