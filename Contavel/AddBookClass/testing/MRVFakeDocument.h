// A document for panel tests: the record-change and record delegate over a real data
// controller, without undo, recording what the panels asked of it.
#pragma once

#include <utility>
#include <vector>

#include "Contavel/AddBookClass/PanelController/MRVRecordChangeDelegate.h"
#include "Contavel/AddBookClass/comKorvalenNdLoomfieldScannerMRVDataController.h"
#include "FWKCTVCommon/Model/MRVRecordDelegate.h"

// Lookups go straight to the controller, while the calls that change something are also written to
// the public logs, so a test can compare what was asked with what the controller now holds.
// Adopted records are handed this object's address as their delegate, so the document must outlive
// any use they make of it.
class MRVFakeDocument final : public MRVRecordChangeDelegate, public MRVRecordDelegate {
public:
    comKorvalenNdLoomfieldScannerMRVDataController controller;
    // Filled by addRecord alone; a record that a test puts in with adopt does not appear here.
    std::vector<Pointer> added;
    // The requested groups and the address of each setMembership_ofAddress call, logged even when
    // the request changes nothing.
    std::vector<std::pair<MRVRecordSet, Pointer>> membershipChanges;
    // Counts calls of validateGroupMembers, not the groups visited.
    int groupValidations = 0;

    // Puts the record into its pool with this document as its delegate.
    Pointer adopt(Pointer record) {
        // The delegate is set before the record joins its pool, so a record found there through
        // adopt already reports to this document.
        record->setDelegate(this);
        controller.recordPoolOfClass(record->kind()).append(record);
        return record;
    }

    platform::ui::UndoManager* undoManagerRecord() override { return nullptr; }
    void recordDidChange(Record&) override {}
    void addressRecordChangedMembership(Record&) override {}
    // Keeps numbers unique within a kind by dropping another holder of the number from its pool.
    // The record itself is excluded, so asking for the number it already has removes nothing. If
    // record 3 is to become 5 and another record of that kind is 5, the other one leaves the pool.
    void recordWillChangeNumber_number(Record& record, std::int32_t number) override {
        if (auto other = controller.recordOfClass_number_excludes(record.kind(), number, &record)) {
            controller.recordPoolOfClass(record.kind()).remove(other.get());
        }
    }

    // The list is returned by value, so a caller can walk it while records join or leave the pool.
    std::vector<Pointer> recordsOfClass(const MRVRecordKind& kind) override {
        return controller.recordEnumeratorOfClass(kind);
    }
    std::optional<MRVRecordSet> membershipOfAddress(const Pointer& record) override {
        return controller.getMembershipOfAddress(record);
    }
    void addRecord(const Pointer& record) override {
        // Passing the record's own number clears a clash before the new record joins: a record of
        // the same kind already holding that number gives way to the new one.
        recordWillChangeNumber_number(*record, record->number());
        added.push_back(record);
        adopt(record);
    }
    // Applies only the difference between the present and the requested groups. An address in A
    // and B that is given B and C leaves A, stays untouched in B and joins C; an empty set takes
    // it out of every group it was in. The set must hold group records only, because asGroup casts
    // without a check.
    void setMembership_ofAddress(const MRVRecordSet& groups, const Pointer& address) override {
        membershipChanges.emplace_back(groups, address);
        // The loop runs over a set of its own, as value_or returns by value, so removing members
        // inside it cannot disturb the iteration. An address without a membership gives an empty
        // set and skips this pass.
        for (const Pointer& group :
             controller.membershipOfAddress(address).value_or(MRVRecordSet{})) {
            if (!groups.contains(group.get())) asGroup(group)->removeMembersObject(address);
        }
        for (const Pointer& group : groups) {
            // Groups that already hold the address are left alone, so it is not added to them a
            // second time.
            if (!asGroup(group)->members().contains(address.get())) {
                asGroup(group)->addMembersObject(address);
            }
        }
    }
    Pointer recordOfClass_number(const MRVRecordKind& kind, std::int32_t number) override {
        return controller.recordOfClass_number(kind, number);
    }
    Pointer recordOfClass_name(const MRVRecordKind& kind, const Text& name) override {
        return controller.recordOfClass_name(kind, name);
    }
    Pointer recordOfClass_name_faxNumber_excludes(const MRVRecordKind& kind, const Text& name,
                                                  const Text& fax,
                                                  const Record* excluded) override {
        return controller.recordOfClass_name_faxNumber_excludes(kind, name, fax, excluded);
    }
    Pointer recordOfClass_name_mailAddress_excludes(const MRVRecordKind& kind, const Text& name,
                                                    const Text& mail,
                                                    const Record* excluded) override {
        return controller.recordOfClass_name_mailAddress_excludes(kind, name, mail, excluded);
    }
    Pointer recordOfClass_name_server_excludes(const MRVRecordKind& kind, const Text& name,
                                               const Text& server,
                                               const Record* excluded) override {
        return controller.recordOfClass_name_server_excludes(kind, name, server, excluded);
    }
    Pointer recordOfClass_number_excludes(const MRVRecordKind& kind, std::int32_t number,
                                          const Record* excluded) override {
        return controller.recordOfClass_number_excludes(kind, number, excluded);
    }
    Pointer recordOfClass_name_mailAddress_faxNumber_excludes(const MRVRecordKind& kind,
                                                              const Text& name, const Text& mail,
                                                              const Text& fax,
                                                              const Record* excluded) override {
        return controller.recordOfClass_name_mailAddress_faxNumber_excludes(kind, name, mail, fax,
                                                                            excluded);
    }
    void validateGroupMembers() override {
        // Raised once per call, before the walk, so it counts even when there are no groups.
        ++groupValidations;
        for (auto& group : controller.currentData().deviceFaxGroups()) group->validMembers();
        for (auto& group : controller.currentData().deviceEmailGroups()) group->validMembers();
    }

private:
    // An unchecked downcast: the caller must know that the record is a group, since any other kind
    // would be undefined behaviour.
    static comKorvalenNdLoomfieldScannerMRVGroupRecord* asGroup(const Pointer& record) {
        return static_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord*>(record.get());
    }
};
