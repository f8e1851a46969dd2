/*
 * Reads one section of address-book records into a data set and ties groups to their members.
 * parseSetSection checks the info id, passes the bytes to the parser for that kind and compares
 * the length it reports with what is there; moving on by `used` is left to the caller. linkGroups
 * belongs after the last section, because a group can only be linked to records already in the
 * set. Both answer a status and log the failures they find.
 */
#include "FWKCTVCommon/Classes/PABParser/MRVPABSections.h"

#include <string>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "Logger/Logger.h"

namespace mrv_pab {

namespace {

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;

// The record count matters only for ids 0 to 4; subject and body are single texts. The default
// case means 6, so an id above 6 must be refused before this call or it would be parsed as a body.
std::uint32_t parseRecords(std::uint8_t infoID, std::uint16_t count,
                           std::span<const std::uint8_t> remaining,
                           comKorvalenNdLoomfieldScannerMRVRecordDatas& datas,
                           std::uint64_t& used) {
    switch (infoID) {
        case 0:
            return PAB::pab_DataToEmailRecord_inData_outRecords_parsedDataLength(
                count, remaining, &datas.deviceEmailAddrs(), &used);
        case 1:
            return PAB::pab_DataToEmailGroupRecord_inData_outRecords_parsedDataLength(
                count, remaining, &datas.deviceEmailGroups(), &used);
        case 2:
            return PAB::pab_DataToServerRecord_inData_outRecords_parsedDataLength(
                count, remaining, &datas.deviceServerAddrs(), &used);
        case 3:
            return PAB::pab_DataToFaxRecord_inData_outRecords_parsedDataLength(
                count, remaining, &datas.deviceFaxAddrs(), &used);
        case 4:
            return PAB::pab_DataToFaxGroupRecord_inData_outRecords_parsedDataLength(
                count, remaining, &datas.deviceFaxGroups(), &used);
        case 5: {
            std::string subject;
            const std::uint32_t status =
                PAB::pab_DataToEmailSubject_outSubject_parsedDataLength(remaining, &subject, &used);
            // Stored only on success, so a failed parse leaves the text already in the data set
            // alone.
            if (status == kMRVPABSuccess) datas.setEmailSubject(std::move(subject));
            return status;
        }
        default: {
            std::string body;
            const std::uint32_t status =
                PAB::pab_DataToEmailBody_outBody_parsedDataLength(remaining, &body, &used);
            if (status == kMRVPABSuccess) datas.setEmailBody(std::move(body));
            return status;
        }
    }
}

}  // namespace

std::uint32_t parseSetSection(const comKorvalenNdLoomfieldScannerMRVPABHeader2& header,
                              std::span<const std::uint8_t> remaining,
                              comKorvalenNdLoomfieldScannerMRVRecordDatas& datas,
                              std::uint64_t& used) {
    const std::uint8_t infoID = header.getInfoID();
    if (infoID > 6) {
        MRV_LOG_ERRORF("InfoID = %d is not exist", infoID);
        return kMRVPABGeneralError;
    }
    // Cleared so that the length of an earlier section cannot remain if a parser returns without
    // setting it.
    used = 0;
    const std::uint32_t status =
        parseRecords(infoID, header.getNumberOfRecords(), remaining, datas, used);
    if (status != kMRVPABSuccess) {
        MRV_LOG_ERRORF("parse record failed, err = %d", static_cast<int>(status));
        return status;
    }
    // With 40 bytes left and 58 used, a caller advancing by `used` would run past its data. The
    // check follows the parsing, so the data set may already have changed when this fails.
    if (remaining.size() < used) {
        MRV_LOG_ERROR("remain data is not enough to parse data");
        return kMRVPABGeneralError;
    }
    return kMRVPABSuccess;
}

// Groups without contacts of their kind are no error: the step is skipped and they stay unlinked.
// A failure on the fax side returns before the e-mail groups are tried.
std::uint32_t linkGroups(comKorvalenNdLoomfieldScannerMRVRecordDatas& datas) {
    if (!datas.deviceFaxGroups().empty() && !datas.deviceFaxAddrs().empty() &&
        !PAB::pab_AddFaxToGroup_inOutGroup(&datas.deviceFaxAddrs(), &datas.deviceFaxGroups())) {
        MRV_LOG_ERROR("can not link contact to FAX group");
        return kMRVPABGeneralError;
    }
    if (!datas.deviceEmailGroups().empty() && !datas.deviceEmailAddrs().empty() &&
        !PAB::pab_AddEmailToGroup_inOutGroup(&datas.deviceEmailAddrs(),
                                             &datas.deviceEmailGroups())) {
        MRV_LOG_ERROR("can not link contact to MAIL group");
        return kMRVPABGeneralError;
    }
    return kMRVPABSuccess;
}

}  // namespace mrv_pab
