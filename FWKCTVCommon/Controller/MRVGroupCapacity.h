// The device's group records hold a fixed number of member numbers; a group with more cannot be
// written whole, and a backup holding it could never be restored.
#pragma once

#include <optional>
#include <string>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

// A message naming the first device group with more members than its record holds; none when
// every group fits.
std::optional<std::string> mrvOverfullDeviceGroup(
    const comKorvalenNdLoomfieldScannerMRVRecordDatas& data);
