// The device's fax group record: number, name, count (after the name, unlike the e-mail
// group), up to 200 fax record numbers.
#pragma once

#include "FWKCTVCommon/Classes/PABParser/MRVPABGroupRecord.h"

class comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup
    : public MRVPABGroupRecord<kMRVPABFaxGroupLayout> {
public:
    using MRVPABGroupRecord::MRVPABGroupRecord;
};
