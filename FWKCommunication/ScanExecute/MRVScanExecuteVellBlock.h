// Private to the scan job engine: the VELL decoder of the block being read.
#pragma once

#include <cstdint>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/vell/comKorvalenNdLoomfieldScannerMRVVellWrapper.h"

struct comKorvalenNdLoomfieldScannerMRVScanExecute::VellBlock {
    comKorvalenNdLoomfieldScannerMRVVellWrapper wrapper;
    std::uint64_t received = 0;  // compressed bytes appended so far
};
