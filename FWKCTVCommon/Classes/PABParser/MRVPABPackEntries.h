// Packing the records (or the subject or body text) of one info id into one buffer: shared by
// the entry writes, the upload data and the backup set sections.
#pragma once

#include <cstdint>

#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"

namespace mrv_pab {

// Appends the packed records of info ids 0 to 4 (absent entries and records of another kind
// skipped) or, for 5 and 6, the first entry's text as the one subject or body record (the
// empty text when it has none; nothing for an empty list). Answers how many were packed.
std::uint32_t packEntries(std::int32_t infoID,
                          const comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries& entries,
                          MemberOrder order, std::vector<std::uint8_t>& out);

// A data set's list as entries, optionally sorted by number.
template <class T>
comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries entriesOf(
    const std::vector<std::shared_ptr<T>>& records) {
    comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries entries;
    entries.reserve(records.size());
    for (const auto& record : records) entries.push_back({record, std::nullopt, std::nullopt});
    return entries;
}
inline comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries textEntry(const std::string& text) {
    return {{nullptr, text, std::nullopt}};
}

}  // namespace mrv_pab
