// The device's e-mail group record: number, count, name, up to 10 e-mail record numbers.
#pragma once

#include "FWKCTVCommon/Classes/PABParser/MRVPABGroupRecord.h"

class comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup
    : public MRVPABGroupRecord<kMRVPABEmailGroupLayout> {
public:
    using MRVPABGroupRecord::MRVPABGroupRecord;
};
