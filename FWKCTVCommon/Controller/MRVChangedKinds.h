// Which kinds of a device address book differ between two data sets, and the data set a write
// sends: the user's kinds where the user changed them, the device's current ones elsewhere, so
// that a write never puts back what another writer changed since the read.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

struct MRVChangedKinds {
    bool fax = false;
    bool faxGroup = false;
    bool email = false;
    bool emailGroup = false;
    bool server = false;
    bool subject = false;
    bool body = false;

    static MRVChangedKinds between(const comKorvalenNdLoomfieldScannerMRVRecordDatas& a,
                                   const comKorvalenNdLoomfieldScannerMRVRecordDatas& b);
    bool contact() const { return fax || faxGroup || email || emailGroup; }
    // True when some kind is changed in both.
    bool overlaps(const MRVChangedKinds& other) const;
};

// The data set to write: edited's records, but for the kinds the user left as read (edited
// equals old) current's. It shares the records of both.
comKorvalenNdLoomfieldScannerMRVRecordDatas mrvDataToWrite(
    const comKorvalenNdLoomfieldScannerMRVRecordDatas& old,
    const comKorvalenNdLoomfieldScannerMRVRecordDatas& edited,
    const comKorvalenNdLoomfieldScannerMRVRecordDatas& current);
