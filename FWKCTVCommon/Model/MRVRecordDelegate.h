// What a record calls on the document that holds it.
#pragma once

#include <cstdint>

#include "platform/ui/undo/UndoManager.h"

class comKorvalenNdLoomfieldScannerMRVAddressRecord;

class MRVRecordDelegate {
public:
    virtual ~MRVRecordDelegate() = default;
    // Where the record registers the undo of each edit; null registers nothing.
    virtual platform::ui::UndoManager* undoManagerRecord() = 0;
    // After a field edit has been counted and stamped.
    virtual void recordDidChange(comKorvalenNdLoomfieldScannerMRVAddressRecord& record) = 0;
    // After the record joined or left a group.
    virtual void addressRecordChangedMembership(
        comKorvalenNdLoomfieldScannerMRVAddressRecord& record) = 0;
    // Before a number change: the document frees `number` among the records of the class.
    virtual void recordWillChangeNumber_number(
        comKorvalenNdLoomfieldScannerMRVAddressRecord& record, std::int32_t number) = 0;
};
