// Records as the editor's tables see them: a text per column identifier, and lists sorted by a
// table's sort descriptors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"
#include "platform/ui/views/TableColumn.h"

// Reads one key's text of a record; resolved once per key so that loops over many records do
// not look the key up again.
using MRVRecordValueGetter = std::string (*)(const comKorvalenNdLoomfieldScannerMRVAddressRecord&);
// None for a key no record has a value for.
MRVRecordValueGetter mrvRecordValueGetterForKey(std::string_view key);

// The record's text for a key ("number", "name", "faxNumber", "mailAddress", "server",
// "information", the list columns' identifiers ...); the empty text for a key it has no value
// for.
std::string mrvRecordValueForKey(const comKorvalenNdLoomfieldScannerMRVAddressRecord& record,
                                 std::string_view key);

// Stable: equal records keep their order. Numbers compare by value, texts with numbers in them
// by the numbers' values.
void mrvSortRecords(std::vector<MRVAddressRecordPointer>& records,
                    const std::vector<platform::ui::SortDescriptor>& descriptors);
