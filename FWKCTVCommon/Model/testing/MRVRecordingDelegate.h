// A document stand-in for record tests: owns an undo manager and records every call a record
// makes on its delegate.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FWKCTVCommon/Model/MRVRecordDelegate.h"
#include "platform/ui/undo/UndoManager.h"

class MRVRecordingDelegate : public MRVRecordDelegate {
public:
    using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

    platform::ui::UndoManager* undoManagerRecord() override { return &undo; }
    void recordDidChange(Record& record) override { changed.push_back(&record); }
    void addressRecordChangedMembership(Record& record) override {
        membershipChanged.push_back(&record);
    }
    void recordWillChangeNumber_number(Record& record, std::int32_t number) override {
        numberChanges.emplace_back(&record, number);
    }

    // Closes the edit group of the current event, as the event loop does.
    void endEvent() { undo.endEventGroup(); }
    void clearCalls() {
        changed.clear();
        membershipChanged.clear();
        numberChanges.clear();
    }

    platform::notification::NotificationCenter center;
    platform::ui::UndoManager undo{center};
    std::vector<Record*> changed;
    std::vector<Record*> membershipChanged;
    std::vector<std::pair<Record*, std::int32_t>> numberChanges;
};
