// The main window's decisions that need no window: which drags start, which drops land, which
// groups the membership submenu offers, which records the search keeps and what the status line
// says. Masks have bit (1 << type) set for each record kind they cover.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"
#include "platform/plist/PlistValue.h"
#include "platform/ui/views/TableColumn.h"

using MRVRecords = std::vector<MRVAddressRecordPointer>;

// The pasteboard type of a record type (0 to 4); none for any other.
std::optional<std::string> mrvPboardTypeOfRecordType(std::int32_t type);
// The one pasteboard type all the records share; none when mixed, empty or without one.
std::optional<std::string> mrvCommonPboardType(const MRVRecords& records);

// The row numbers a drag carries, as a property list.
platform::PlistValue mrvRowIndexesPlist(const std::vector<int>& rows);
// None when the data is not an array of integers.
std::optional<std::vector<std::int64_t>> mrvRowIndexesFromPlist(
    const std::optional<platform::PlistValue>& value);
// The records at the rows, stopping at the first row outside the list.
MRVRecords mrvRecordsAtRows(const MRVRecords& list, const std::vector<std::int64_t>& rows);

platform::ui::DragOperation mrvValidateTreeDrop(int mask, const MRVRecords& dragged,
                                                bool deviceDataShown);
platform::ui::DragOperation mrvValidateGroupRowDrop(const MRVAddressRecordPointer& target,
                                                    const MRVRecords& dragged);

// The group class the selection may join; none when the membership submenu stays empty.
const MRVRecordKind* mrvMembershipGroupClass(const MRVRecords& selected);

// The records of which at least one key's value begins with the text, without regard to case,
// in their order; all of them for an empty text.
MRVRecords mrvFilterRecords(const MRVRecords& records, const std::vector<std::string>& keys,
                            std::string_view searchText);
// Whether the value begins with the prefix once both are case folded; `foldedPrefix` is the
// prefix folded already.
bool mrvHasFoldedPrefix(std::string_view value, std::string_view prefix,
                        std::string_view foldedPrefix);

// The status line of a shown list of the mask: entries and groups counted apart.
std::string mrvStatusLine(const MRVRecords& shown, int mask, const std::string& myFaxFileName);
