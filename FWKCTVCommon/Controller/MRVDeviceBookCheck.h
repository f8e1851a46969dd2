// A book read from a file can hold what the device refuses on upload; restoring it would
// replace the user's records with a book that cannot be saved.
#pragma once

#include <optional>
#include <string>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

// Why the device would refuse the book's device records (more records of a kind than its
// limit, a number outside the kind's range or held twice, a group over its member capacity);
// none when it would take them.
std::optional<std::string> mrvDeviceRefusesBook(
    const comKorvalenNdLoomfieldScannerMRVRecordDatas& data);
