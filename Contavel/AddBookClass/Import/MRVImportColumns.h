// The record tables of the LDAP import steps: columns named by the field they show ("left" or
// "right" before the field), kept per destination, and the sort a header click asks for.
#pragma once

#include <string>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"
#include "platform/ui/views/TableColumn.h"

namespace platform::ui {
class TableView;
}

// Adds the destination's columns (0 fax: name and fax number; 1 e-mail: name and e-mail
// address; 2 PC fax: name, fax number, company and memo), titled from the table "UI", with
// `prefix` ("left" or "right") before each field's identifier.
void mrvSetupImportColumns(platform::ui::TableView& table, const std::string& prefix, int importTo);
// The text a column shows for a record; empty for an unknown column.
std::string mrvImportColumnValue(const comKorvalenNdLoomfieldScannerMRVAddressRecord& record,
                                 const std::string& identifier);
// Sorts by the descriptors in order, the first one first; stable for equal keys.
void mrvSortImportRecords(std::vector<MRVAddressRecordPointer>& records,
                          const std::vector<platform::ui::SortDescriptor>& descriptors);
// By name without regard to case, equal names by number (the record model's order).
void mrvSortImportRecordsByName(std::vector<MRVAddressRecordPointer>& records);
// Moves the rows (any order) from one list to the end of the other, from the last row to the
// first, so they arrive in reverse row order. Rows outside `from` are ignored.
void mrvMoveImportRows(std::vector<MRVAddressRecordPointer>& from,
                       std::vector<MRVAddressRecordPointer>& to, std::vector<int> rows);
