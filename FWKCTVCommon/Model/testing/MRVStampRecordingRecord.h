// A record that notes every time it is stamped with, to see when the bookkeeping stamps.
#pragma once

#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

class MRVStampRecordingRecord : public comKorvalenNdLoomfieldScannerMRVAddressRecord {
public:
    void setTimestamp(const std::optional<platform::text::Date>& time) override {
        stamps.push_back(time);
    }
    std::vector<std::optional<platform::text::Date>> stamps;
};
