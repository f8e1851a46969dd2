// Record objects to device record images and back: the one field mapping that the entry
// commands, the bulk image and the backup body share.
#pragma once

#include <memory>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmail.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseFax.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseServer.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

namespace mrv_pab {

// How a group's member numbers are ordered on the wire: as its member set iterates, or
// ascending (the backup body).
enum class MemberOrder { AsSet, Ascending };

comKorvalenNdLoomfieldScannerMRVPABParseFax packFax(
    const comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress& record);
comKorvalenNdLoomfieldScannerMRVPABParseEmail packEmail(
    const comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress& record);
comKorvalenNdLoomfieldScannerMRVPABParseServer packServer(
    const comKorvalenNdLoomfieldScannerMRVDeviceServerAddress& record);
comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup packFaxGroup(
    const comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup& group, MemberOrder order);
comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup packEmailGroup(
    const comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup& group, MemberOrder order);

// The server password as the device carries it: decrypted, U+0000 trimmed at both ends.
Text plainServerPassword(const comKorvalenNdLoomfieldScannerMRVAddressRecord::Bytes& stored);

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress> unpackFax(
    const comKorvalenNdLoomfieldScannerMRVPABParseFax& image);
std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress> unpackEmail(
    const comKorvalenNdLoomfieldScannerMRVPABParseEmail& image);
std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress> unpackServer(
    const comKorvalenNdLoomfieldScannerMRVPABParseServer& image);
// The member numbers go to memIDList; linking comes later. The image's count must fit.
std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup> unpackFaxGroup(
    const comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup& image);
std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup> unpackEmailGroup(
    const comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup& image);

}  // namespace mrv_pab
