// Lists of records as keyed archives, the form the editor puts on the pasteboard. Any program
// can write the pasteboard, so reading accepts only the eight record classes under their own
// keys, with bounded counts and text lengths, and answers none for anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

// Empty when the records cannot be archived.
std::vector<std::uint8_t> mrvArchiveRecords(const std::vector<MRVAddressRecordPointer>& records);

// The records of an archive whose root is one record or a list of records.
std::optional<std::vector<MRVAddressRecordPointer>> mrvUnarchiveRecords(
    std::span<const std::uint8_t> data);
// The same, but only a list of records is taken as the root.
std::optional<std::vector<MRVAddressRecordPointer>> mrvUnarchiveRecordList(
    std::span<const std::uint8_t> data);
