// The facade's process-wide target device (main thread only) and the connection record made
// from it for each device operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVDeviceInformation.h"
#include "FWKCommunication/MRVDeviceInfor.h"

struct MRVFacadeTarget {
    std::int32_t connectionType = 0;  // 0 USB, 1 network
    std::optional<std::string> ipAddress;
    std::uint32_t locationID = 0;
    std::uint32_t interfaceVersion = 1;
    std::optional<comKorvalenNdLoomfieldScannerMRVDeviceInformation> information;
};

MRVFacadeTarget& mrvFacadeTarget();

// False when the address does not fit the record's field with its terminator.
bool mrvFillConnectionRecord(const MRVFacadeTarget& target,
                             const comKorvalenNdLoomfieldScannerMRVDeviceInformation& information,
                             _MRVDeviceInfor* record);
