#include "FWKCTVCommon/Controller/MRVChangedKinds.h"

#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVRecordCompare.h"

using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

MRVChangedKinds MRVChangedKinds::between(const Datas& a, const Datas& b) {
    const comKorvalenNdLoomfieldScannerMRVRecordCompare compare;
    MRVChangedKinds kinds;
    kinds.fax = !compare.faxCompare_withRecords(a.deviceFaxAddrs(), b.deviceFaxAddrs());
    kinds.faxGroup = !compare.faxGroupCompare_withRecords(a.deviceFaxGroups(), b.deviceFaxGroups());
    kinds.email = !compare.emailCompare_withRecords(a.deviceEmailAddrs(), b.deviceEmailAddrs());
    kinds.emailGroup =
        !compare.emailGroupCompare_withRecords(a.deviceEmailGroups(), b.deviceEmailGroups());
    kinds.server = !compare.serverCompare_withRecords(a.deviceServerAddrs(), b.deviceServerAddrs());
    kinds.subject = a.emailSubject() != b.emailSubject();
    kinds.body = a.emailBody() != b.emailBody();
    return kinds;
}

bool MRVChangedKinds::overlaps(const MRVChangedKinds& other) const {
    return (fax && other.fax) || (faxGroup && other.faxGroup) || (email && other.email) ||
           (emailGroup && other.emailGroup) || (server && other.server) ||
           (subject && other.subject) || (body && other.body);
}

Datas mrvDataToWrite(const Datas& old, const Datas& edited, const Datas& current) {
    const MRVChangedKinds mine = MRVChangedKinds::between(edited, old);
    Datas out = edited.copyWithZone();
    // Groups link their members by number, so lists of both copies may be mixed.
    Datas theirs = current.copyWithZone();
    if (!mine.fax) out.setDeviceFaxAddrs(theirs.deviceFaxAddrs());
    if (!mine.faxGroup) out.setDeviceFaxGroups(theirs.deviceFaxGroups());
    if (!mine.email) out.setDeviceEmailAddrs(theirs.deviceEmailAddrs());
    if (!mine.emailGroup) out.setDeviceEmailGroups(theirs.deviceEmailGroups());
    if (!mine.server) out.setDeviceServerAddrs(theirs.deviceServerAddrs());
    if (!mine.subject) out.setEmailSubject(current.emailSubject());
    if (!mine.body) out.setEmailBody(current.emailBody());
    return out;
}
