// Unpacking the record bytes of one entry read (GetPAB entries) into entries.
#pragma once

#include <cstdint>
#include <span>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"

namespace mrv_pab {

// Appends what the bytes hold for the info id and adds to count. Fixed-size kinds take the
// first record from whatever bytes there are and ignore trailing padding shorter than a
// record; a group that announces more members than its layout holds, or runs past the bytes,
// ends the read with 0x20000001. An unknown info id gives 0x20000006.
std::uint32_t unpackEntries(std::int32_t infoID, std::span<const std::uint8_t> data,
                            comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries& out,
                            std::uint32_t& count);

}  // namespace mrv_pab
