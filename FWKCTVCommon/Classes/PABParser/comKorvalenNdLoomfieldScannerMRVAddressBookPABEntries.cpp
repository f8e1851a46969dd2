// The entry commands (GetPAB, SetPAB, DelAndSetPAB) and the records read and written with them.
#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABEntryReading.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABPackEntries.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABReplyBody.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Logger/Logger.h"

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
using Bytes = PAB::Bytes;

namespace {

// Asks for the limits of a kind instead of its entries.
constexpr std::uint8_t kInfoTypeSpec = 0;
// Used both to read entries and as the set type when writing them.
constexpr std::uint8_t kInfoTypeEntries = 1;
constexpr std::uint8_t kInfoTypeDelete = 2;
// Length bytes, header 1 and header 2 before the content of a GetPAB reply body.
constexpr std::size_t kReplyHeadersSize = 24;

}  // namespace

// Both outputs may be null. They are written only when the reply has at least four bytes of
// content, so set them to a known value before the call.
std::uint32_t PAB::getPABSpecInfo_inPass_infoID_outMaxEntry_outCurrentEntry(
    std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
    std::uint32_t* outMaxEntry, std::uint32_t* outCurrentEntry) {
    if (!m_scanExecute) return kMRVPABBadArgument;
    // Start and number are zero because this request names no range of entries.
    const _MRVCommandGetPABParam param{
        static_cast<std::uint8_t>(securityCheck), password, kInfoTypeSpec,
        static_cast<std::uint8_t>(infoID),        0,        0};
    Bytes reply;
    const std::uint32_t status =
        mapError(m_scanExecute->RunCommand_GetPAB_with_OutData(param, &reply));
    if (status != kMRVPABSuccess) return status;
    const std::span<const std::uint8_t> body = mrv_pab::declaredReply(reply);
    // Must precede the subspan below, which needs at least 24 bytes to skip.
    if (body.size() < kReplyHeadersSize) return kMRVPABGeneralError;
    const std::span<const std::uint8_t> content = body.subspan(kReplyHeadersSize);
    if (content.empty()) return kMRVPABSuccess;
    // Only this reply is dumped: entry replies can hold server passwords.
    LogHexData_Trace(content);
    // Two 16-bit values, high byte first: the maximum, then the current count. Content 00 C8 00 0C
    // gives 200 and 12.
    if (content.size() >= 4) {
        if (outMaxEntry) *outMaxEntry = static_cast<std::uint32_t>((content[0] << 8) | content[1]);
        if (outCurrentEntry)
            *outCurrentEntry = static_cast<std::uint32_t>((content[2] << 8) | content[3]);
    }
    return kMRVPABSuccess;
}

// Returns the raw entries without the headers; the record-level read unpacks them.
std::uint32_t PAB::getPABDataEntry_inPass_infoID_inStartNo_inNumber_outEntriesData(
    std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID, std::uint16_t startNo,
    std::uint16_t number, Bytes* outEntriesData) {
    if (!m_scanExecute || outEntriesData == nullptr) return kMRVPABBadArgument;
    // startNo is the first entry wanted and `number` how many; both are passed on as given.
    const _MRVCommandGetPABParam param{
        static_cast<std::uint8_t>(securityCheck), password, kInfoTypeEntries,
        static_cast<std::uint8_t>(infoID),        startNo,  number};
    Bytes reply;
    const std::uint32_t status =
        mapError(m_scanExecute->RunCommand_GetPAB_with_OutData(param, &reply));
    if (status == kMRVPABSuccess) {
        // Without this check the iterator below would start past the end of a short reply.
        if (reply.size() < kReplyHeadersSize) {
            mfp::secureWipe(reply);
            return kMRVPABGeneralError;
        }
        outEntriesData->insert(outEntriesData->end(), reply.begin() + kReplyHeadersSize,
                               reply.end());
    }
    // Reached on success and on a device error alike, so no copy of the entries remains in the
    // reply.
    mfp::secureWipe(reply);
    return status;
}

std::uint32_t PAB::setPABDataEntry_inPass_infoID_inNumber_inEntriesData(std::int32_t securityCheck,
                                                                        std::uint16_t password,
                                                                        std::int32_t infoID,
                                                                        std::uint16_t number,
                                                                        const Bytes* entries) {
    if (!m_scanExecute || entries == nullptr) return kMRVPABBadArgument;
    // The parameter holds its own copy of the entries. That copy is wiped below, while the
    // caller's buffer stays untouched and is the caller's to wipe.
    _MRVCommandSetPABParam param{
        static_cast<std::uint8_t>(securityCheck), password, kInfoTypeEntries,
        static_cast<std::uint8_t>(infoID),        number,   *entries};
    const std::uint32_t status = mapError(m_scanExecute->RunCommand_SetPAB(param));
    mfp::secureWipe(param.data);
    return status;
}

std::uint32_t PAB::
    deleteAndSetPABDataEntry_inPass_infoID_inDelNumber_inSetNumber_inDelEntriesData_inSetEntriesData(
        std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
        std::uint16_t deleteNumber, std::uint16_t setNumber, const Bytes* deleteEntries,
        const Bytes* setEntries) {
    if (!m_scanExecute || deleteEntries == nullptr || setEntries == nullptr)
        return kMRVPABBadArgument;
    // The order of the fields matters: delete type before set type, delete count before set count,
    // and the two buffers in the same order.
    _MRVCommandDelAndSetPABParam param{static_cast<std::uint8_t>(securityCheck),
                                       password,
                                       kInfoTypeDelete,
                                       kInfoTypeEntries,
                                       static_cast<std::uint8_t>(infoID),
                                       deleteNumber,
                                       setNumber,
                                       *deleteEntries,
                                       *setEntries};
    const std::uint32_t status = mapError(m_scanExecute->RunCommand_DelAndSetPAB(param));
    // The set data can hold passwords; the delete list that the record-level call passes holds
    // numbers only.
    mfp::secureWipe(param.setData);
    return status;
}

std::uint32_t PAB::pab_GetPABSpecInfo_inPassw_inInfoID_outCurrEntries(std::int32_t securityCheck,
                                                                      std::uint16_t password,
                                                                      std::int32_t infoID,
                                                                      std::uint32_t* outCurrent) {
    // The command reports both values, but this call returns the current count alone, so the
    // maximum is dropped.
    std::uint32_t maximum = 0;
    return getPABSpecInfo_inPass_infoID_outMaxEntry_outCurrentEntry(securityCheck, password, infoID,
                                                                    &maximum, outCurrent);
}

std::uint32_t PAB::pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
    std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID, std::uint32_t maximum,
    std::uint32_t* outGetEntries, Entries* outRecords) {
    if (outGetEntries == nullptr || outRecords == nullptr) {
        MRV_LOG_FATAL("outRecords or outGetEntries is nil");
        return kMRVPABBadArgument;
    }
    Bytes data;
    // Entries are counted from 1, so this starts at the first one.
    const std::uint32_t status = getPABDataEntry_inPass_infoID_inStartNo_inNumber_outEntriesData(
        securityCheck, password, infoID, 1, static_cast<std::uint16_t>(maximum), &data);
    if (status != kMRVPABSuccess) return status;
    if (data.empty()) return kMRVPABSuccess;
    *outGetEntries = 0;
    // The count goes straight to the caller. The status is kept aside so that the raw bytes can be
    // wiped before returning.
    const std::uint32_t unpacked =
        mrv_pab::unpackEntries(infoID, data, *outRecords, *outGetEntries);
    mfp::secureWipe(data);
    return unpacked;
}

std::uint32_t PAB::pab_SetPABDataEntry_inPassw_inInfoID_inRecords_outSetEntries(
    std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID, const Entries* records,
    std::uint32_t* outSetEntries) {
    if (records == nullptr || outSetEntries == nullptr) {
        MRV_LOG_FATAL("inRecord or outSetEntries is nil");
        return kMRVPABBadArgument;
    }
    // The ID is later cast to a byte, so it has to be checked while it still has its full range.
    if (infoID < 0 || infoID > 6) return kMRVPABBadArgument;
    Bytes packed;
    // Packing also gives the count sent to the device, so count and bytes come from the same pass
    // over the records.
    const std::uint32_t count =
        mrv_pab::packEntries(infoID, *records, mrv_pab::MemberOrder::AsSet, packed);
    const std::uint32_t status = setPABDataEntry_inPass_infoID_inNumber_inEntriesData(
        securityCheck, password, infoID, static_cast<std::uint16_t>(count), &packed);
    mfp::secureWipe(packed);
    // Written on success only; after a failure the caller's value is unchanged.
    if (status == kMRVPABSuccess) *outSetEntries = count;
    return status;
}

std::uint32_t
PAB::pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
    std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
    const Records* delRecords, const Entries* setRecords, std::uint32_t* outDoneEntries) {
    if (delRecords == nullptr || setRecords == nullptr || outDoneEntries == nullptr) {
        MRV_LOG_FATAL("delRecords or setRecords or outDoneEntries is nil");
        return kMRVPABBadArgument;
    }
    if (infoID < 0 || infoID > 6) return kMRVPABBadArgument;
    Bytes deleteBytes;
    std::uint32_t deleteCount = 0;
    // IDs 0 to 4 have numbered records. For the texts the delete list stays empty and its count 0.
    if (infoID <= 4) {
        comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID list(delRecords->size());
        for (const auto& record : *delRecords) {
            // The counter advances only for real records, so a null one leaves no gap in the list.
            if (record) list.setIDByIndex_forIndex(record->number(), deleteCount++);
        }
        // With nothing to delete the buffer stays empty and matches the count of 0.
        if (deleteCount > 0) deleteBytes.assign(list.bytes().begin(), list.bytes().end());
    }
    Bytes setBytes;
    // Packed before the command is built, since the header needs the set count as well as the
    // delete count.
    const std::uint32_t setCount =
        mrv_pab::packEntries(infoID, *setRecords, mrv_pab::MemberOrder::AsSet, setBytes);
    // A single command carries both parts, so there is one status for the two together.
    const std::uint32_t status =
        deleteAndSetPABDataEntry_inPass_infoID_inDelNumber_inSetNumber_inDelEntriesData_inSetEntriesData(
            securityCheck, password, infoID, static_cast<std::uint16_t>(deleteCount),
            static_cast<std::uint16_t>(setCount), &deleteBytes, &setBytes);
    // Comes before the status test, so the packed records are wiped on failure too.
    mfp::secureWipe(setBytes);
    // Deleted and set records are added up: two deleted and three set give 5.
    if (status == kMRVPABSuccess) *outDoneEntries = deleteCount + setCount;
    return status;
}
