// A document for main-window tests, tools and benchmarks: the window's delegate over a real
// data controller, recording what the window asked of it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/MRVMainWindowControllerDelegate.h"
#include "Contavel/AddBookClass/comKorvalenNdLoomfieldScannerMRVDataController.h"

// Acts as the window's delegate on two levels: lookups, removals and archive pastes work on the
// real controller, while new and edited records are only logged and the clipboard commands do
// nothing. A test can therefore drive the window and then read either the logs or the pools.
class MRVFakeMainWindowDocument final : public MRVMainWindowControllerDelegate {
public:
    comKorvalenNdLoomfieldScannerMRVDataController controller;
    bool deviceDataShown = true;
    bool deviceDataDeleted = false;
    bool myFaxDataDeleted = false;
    // Kind and mask as the window passed them; no record is created, and a null kind is stored
    // like any other.
    std::vector<std::pair<const MRVRecordKind*, int>> newRecords;
    // One entry for each call, so removing three records at once differs from removing them one by
    // one.
    std::vector<Records> removed;
    std::vector<std::pair<int, int>> drops;  // drop target and mask of each archive handed in
    std::vector<Pointer> edited;

    // Only appends the record to the pool of its kind; its delegate stays as it was.
    Pointer adopt(Pointer record) {
        controller.recordPoolOfClass(record->kind()).append(record);
        return record;
    }

    bool isDeviceDataShow() override { return deviceDataShown; }
    void setDeviceDataShowing(bool showing) override { deviceDataShown = showing; }
    // Handed out by reference, so what the window does to this list it does to the controller's.
    Records& getRecordsInListView() override { return controller.recordsInListView(); }
    Pointer getRecordInDetailView() override { return controller.recordInDetailView(); }
    void setCurrentRecordInDetailView(const Pointer& record) override {
        controller.setRecordInDetailView(record);
    }
    bool validatePasteRecords(int mask) override {
        return controller.getValidatePasteRecords(mask);
    }
    void newAddressRecord_andType(const MRVRecordKind* kind, int mask) override {
        newRecords.emplace_back(kind, mask);
    }
    const MRVRecordKind* newRecordByTreeWithType(int mask) override {
        return controller.recClassData(mask);
    }
    void pasteRecords(int) override {}
    void editRecord(const Pointer& record) override {
        // A null record is ignored, so the log holds only real records.
        if (record) edited.push_back(record);
    }
    void removeRecordsInArray(const Records& records) override {
        // The request is copied before the pools change, so the log keeps it whole whatever the
        // removal does to other lists.
        removed.push_back(records);
        for (const auto& record : records) {
            controller.recordPoolOfClass(record->kind()).remove(record.get());
        }
    }
    Records sortedMembershipByNameOfAddress(const Pointer& record) override {
        Records groups;
        // An address without a membership falls back to an empty set and so yields an empty list.
        for (const auto& group :
             controller.getMembershipOfAddress(record).value_or(MRVRecordSet{})) {
            groups.push_back(group);
        }
        // Groups of equal name may come out in either order, since this sort is not stable.
        std::sort(groups.begin(), groups.end(),
                  [](const auto& a, const auto& b) { return a->name() < b->name(); });
        return groups;
    }
    Pointer recordOfClass_number(const MRVRecordKind& kind, std::int32_t number) override {
        return controller.recordOfClass_number(kind, number);
    }
    void copyRecords_andBoardType(const Records&, const std::optional<std::string>&) override {}
    Records recordsOfTypes(int mask) override { return controller.recordsOfTypes(mask); }
    Records sortedRecordsOfClass(const MRVRecordKind& kind) override {
        // Sorting works on a local list, so the order inside the pool does not change.
        Records records = controller.recordEnumeratorOfClass(kind);
        // The stable sort keeps records with equal numbers in the order the controller gave them:
        // 3, 1a, 1b becomes 1a, 1b, 3.
        std::stable_sort(records.begin(), records.end(),
                         [](const auto& a, const auto& b) { return a->number() < b->number(); });
        return records;
    }
    void setDeviceDataDeleted(bool deleted) override { deviceDataDeleted = deleted; }
    bool pasteRecordsFromArchive_drop_andType(std::span<const std::uint8_t> archive,
                                              std::int32_t drop, int mask) override {
        // Logged before the archive is read, so a refused drop is recorded too.
        drops.emplace_back(drop, mask);
        const auto records = controller.pasteRecordsFromArchive_drop_andType(archive, drop, mask);
        // An archive that gives nothing and one that gives an empty list are both reported as a
        // failed paste, and the controller is not asked to take anything in.
        if (!records || records->empty()) return false;
        // The last argument compares the whole mask and does not test a bit: 16 gives true, 17
        // gives false.
        controller.getRecordsFromArray_renumber_rename(*records, true, mask == 16);
        return true;
    }
    void setMyFaxDataDeleted(bool deleted) override { myFaxDataDeleted = deleted; }
    bool validatePasteRecordsPCFaxSelected() override {
        return controller.validatePasteRecordsPCFaxSelected();
    }
};
