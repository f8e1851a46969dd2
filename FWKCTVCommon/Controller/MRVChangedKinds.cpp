/*
 * Compares address books kind by kind and assembles the data set for a write from the result.
 * MRVChangedKinds::between sets one flag for each differing kind, and mrvDataToWrite uses it on
 * edited against old to choose, per kind, between edited and current. The choice covers a whole
 * kind: one changed fax entry takes the entire fax list from edited, with no merging of single
 * records.
 */
#include "FWKCTVCommon/Controller/MRVChangedKinds.h"

#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVRecordCompare.h"

using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

MRVChangedKinds MRVChangedKinds::between(const Datas& a, const Datas& b) {
    const comKorvalenNdLoomfieldScannerMRVRecordCompare compare;
    MRVChangedKinds kinds;
    // The compare methods answer true for equal lists, so each result is negated to become a
    // "changed" flag.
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

// Kinds are matched only with themselves: fax and email against email and server overlap through
// email, while fax against faxGroup does not.
bool MRVChangedKinds::overlaps(const MRVChangedKinds& other) const {
    return (fax && other.fax) || (faxGroup && other.faxGroup) || (email && other.email) ||
           (emailGroup && other.emailGroup) || (server && other.server) ||
           (subject && other.subject) || (body && other.body);
}

Datas mrvDataToWrite(const Datas& old, const Datas& edited, const Datas& current) {
    const MRVChangedKinds mine = MRVChangedKinds::between(edited, old);
    // The records themselves, not copies: a copy relinks groups by their stored member
    // numbers, which lag behind membership edits, while the writers pack the member sets.
    Datas out;
    // None of the seven flags covers the limits, the password, the contacts or the PC-fax lists,
    // so these come from edited whatever current holds.
    out.setFaxLimit(edited.faxLimit());
    out.setEmailLimit(edited.emailLimit());
    out.setFaxGroupLimit(edited.faxGroupLimit());
    out.setEmailGroupLimit(edited.emailGroupLimit());
    out.setServerAddressLimit(edited.serverAddressLimit());
    out.setContactLimit(edited.contactLimit());
    out.setMyFaxLimit(edited.myFaxLimit());
    out.setMyFaxGroupLimit(edited.myFaxGroupLimit());
    out.setPassword(edited.password());
    out.setDeviceContactAddrs(edited.deviceContactAddrs());
    out.setMyFaxAddrs(edited.myFaxAddrs());
    out.setMyFaxGroups(edited.myFaxGroups());
    // Each kind is chosen on its own, so entries and groups can come from different sides: if only
    // the fax list was changed, faxGroups still refers to current.
    const Datas& fax = mine.fax ? edited : current;
    const Datas& faxGroups = mine.faxGroup ? edited : current;
    const Datas& email = mine.email ? edited : current;
    const Datas& emailGroups = mine.emailGroup ? edited : current;
    const Datas& servers = mine.server ? edited : current;
    out.setDeviceFaxAddrs(fax.deviceFaxAddrs());
    out.setDeviceFaxGroups(faxGroups.deviceFaxGroups());
    out.setDeviceEmailAddrs(email.deviceEmailAddrs());
    out.setDeviceEmailGroups(emailGroups.deviceEmailGroups());
    out.setDeviceServerAddrs(servers.deviceServerAddrs());
    out.setEmailSubject(mine.subject ? edited.emailSubject() : current.emailSubject());
    out.setEmailBody(mine.body ? edited.emailBody() : current.emailBody());
    return out;
}
