// What the main window asks of its document: everything it shows comes through here, and
// edits, pastes, drops and deletions go back through here. Masks have bit (1 << type) set for
// each record kind they cover.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

class MRVMainWindowControllerDelegate {
public:
    using Pointer = MRVAddressRecordPointer;
    using Records = std::vector<Pointer>;

    virtual ~MRVMainWindowControllerDelegate() = default;

    virtual bool isDeviceDataShow() = 0;
    virtual void setDeviceDataShowing(bool showing) = 0;
    // The array behind the list rows: the same object every time.
    virtual Records& getRecordsInListView() = 0;
    virtual Pointer getRecordInDetailView() = 0;
    virtual void setCurrentRecordInDetailView(const Pointer& record) = 0;
    virtual bool validatePasteRecords(int mask) = 0;
    virtual void newAddressRecord_andType(const MRVRecordKind* recordClass, int mask) = 0;
    // None when nothing may be created there.
    virtual const MRVRecordKind* newRecordByTreeWithType(int mask) = 0;
    virtual void pasteRecords(int mask) = 0;
    virtual void editRecord(const Pointer& record) = 0;
    virtual void removeRecordsInArray(const Records& records) = 0;
    virtual Records sortedMembershipByNameOfAddress(const Pointer& record) = 0;
    virtual Pointer recordOfClass_number(const MRVRecordKind& recordClass, std::int32_t number) = 0;
    // No type does nothing.
    virtual void copyRecords_andBoardType(const Records& records,
                                          const std::optional<std::string>& boardType) = 0;
    virtual Records recordsOfTypes(int mask) = 0;
    virtual Records sortedRecordsOfClass(const MRVRecordKind& recordClass) = 0;
    virtual void setDeviceDataDeleted(bool deleted) = 0;
    // `drop` is the target mask of a drop, 0 for a paste; true when records were added.
    virtual bool pasteRecordsFromArchive_drop_andType(std::span<const std::uint8_t> archive,
                                                      std::int32_t drop, int mask) = 0;
    virtual void setMyFaxDataDeleted(bool deleted) = 0;
    virtual bool validatePasteRecordsPCFaxSelected() = 0;
};
