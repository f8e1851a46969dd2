// Steps the bulk image reader and the backup body reader share: one set section parsed into
// the data set, and the groups linked to their members at the end.
#pragma once

#include <cstdint>
#include <span>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPABHeader.h"

namespace mrv_pab {

// A set section with at least one record: its records appended to (or its text stored in)
// the data set; `used` is the bytes the records took. Unknown info ids and parser failures
// give their status with the error line.
std::uint32_t parseSetSection(const comKorvalenNdLoomfieldScannerMRVPABHeader2& header,
                              std::span<const std::uint8_t> remaining,
                              comKorvalenNdLoomfieldScannerMRVRecordDatas& datas,
                              std::uint64_t& used);

// Fax groups, then e-mail groups, linked where both kinds have records.
std::uint32_t linkGroups(comKorvalenNdLoomfieldScannerMRVRecordDatas& datas);

// Takes n bytes from the front of the cursor.
inline std::span<const std::uint8_t> take(std::span<const std::uint8_t>& cursor, std::size_t n) {
    std::span<const std::uint8_t> head = cursor.first(n);
    cursor = cursor.subspan(n);
    return head;
}

}  // namespace mrv_pab
