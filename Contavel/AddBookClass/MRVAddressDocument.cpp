/*
 * Forwards record queries to the data controller and makes adding, removing and e-mail text
 * changes undoable. An addition or removal registers its opposite, changes the pool of the
 * record's kind, sets or clears the record's delegate and then refreshes the views. Undo closures
 * call these same methods, so an undone step registers its own opposite in turn. Records report
 * back through the delegate methods near the end, which keep numbers unique within a kind and pass
 * changes on to the windows that implement MRVAddressDocumentView.
 */
#include "Contavel/AddBookClass/MRVAddressDocument.h"

#include <algorithm>

#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/AddBookClass/PanelController/MRVEmailSubjectSetting.h"
#include "FWKCTVCommon/Classes/MRVProgressDialogController.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"

namespace {

bool gFirstDocumentOpened = false;

// The cast is unchecked: call it only for a record whose kind is known to be a group.
comKorvalenNdLoomfieldScannerMRVGroupRecord* asGroup(const MRVAddressRecordPointer& record) {
    return static_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord*>(record.get());
}

MRVRecordSet setOf(const std::vector<MRVAddressRecordPointer>& records) {
    MRVRecordSet set;
    for (const auto& record : records) set.insert(record);
    return set;
}

// Compares identity, not content: two records with the same name and number are still different.
bool contains(const std::vector<MRVAddressRecordPointer>& records, const void* record) {
    return std::any_of(records.begin(), records.end(),
                       [record](const auto& r) { return r.get() == record; });
}

}  // namespace

MRVAddressDocument::MRVAddressDocument()
    : dataController_(std::make_unique<comKorvalenNdLoomfieldScannerMRVDataController>()),
      connectingDeviceInfor_(
          std::make_unique<comKorvalenNdLoomfieldScannerMRVDeviceInformation>()) {
    dataController_->initDataController();
}

MRVAddressDocument::~MRVAddressDocument() {
    // The records may outlive the document in the pasteboard or undo closures of others.
    for (const Pointer& record : dataController_->recordsOfTypes(31)) {
        // A record may have been given another delegate since; only a link to this document is
        // cut, because it would soon point to a destroyed object.
        if (record->delegate() == this) record->setDelegate(nullptr);
    }
    // The undo closures capture this document's bare pointer, so they must not outlive it.
    undoManager().removeAllActions();
    saveCallbackArray_.clear();
}

bool MRVAddressDocument::firstDocumentOpened() { return gFirstDocumentOpened; }
void MRVAddressDocument::setFirstDocumentOpened(bool opened) { gFirstDocumentOpened = opened; }

// Queries.

MRVAddressDocument::Records MRVAddressDocument::recordsOfTypes(int mask) {
    return dataController_->recordsOfTypes(mask);
}

MRVAddressDocument::Records MRVAddressDocument::recordsOfClass(const MRVRecordKind& kind) {
    return dataController_->recordEnumeratorOfClass(kind);
}

MRVAddressDocument::Records MRVAddressDocument::sortedRecordsOfClass(const MRVRecordKind& kind) {
    Records records = recordsOfClass(kind);
    // Records with equal numbers keep the order the store gave them: 3, 1, 2 becomes 1, 2, 3, and
    // two records numbered 2 do not swap.
    std::stable_sort(records.begin(), records.end(), [](const Pointer& a, const Pointer& b) {
        return a->compareByNumber(*b) == MRVComparisonResult::OrderedAscending;
    });
    return records;
}

MRVAddressDocument::Pointer MRVAddressDocument::recordOfClass_number(const MRVRecordKind& kind,
                                                                     std::int32_t number) {
    return dataController_->recordOfClass_number(kind, number);
}

MRVAddressDocument::Pointer MRVAddressDocument::recordOfClass_name(const MRVRecordKind& kind,
                                                                   const Text& name) {
    return dataController_->recordOfClass_name(kind, name);
}

// Leaving out one record lets a caller look for a clash without finding the record it is about to
// change; recordWillChangeNumber_number() relies on this.
MRVAddressDocument::Pointer MRVAddressDocument::recordOfClass_number_excludes(
    const MRVRecordKind& kind, std::int32_t number, const Record* excluded) {
    return dataController_->recordOfClass_number_excludes(kind, number, excluded);
}

MRVAddressDocument::Pointer MRVAddressDocument::recordOfClass_name_faxNumber_excludes(
    const MRVRecordKind& kind, const Text& name, const Text& faxNumber, const Record* excluded) {
    return dataController_->recordOfClass_name_faxNumber_excludes(kind, name, faxNumber, excluded);
}

MRVAddressDocument::Pointer MRVAddressDocument::recordOfClass_name_mailAddress_excludes(
    const MRVRecordKind& kind, const Text& name, const Text& mailAddress, const Record* excluded) {
    return dataController_->recordOfClass_name_mailAddress_excludes(kind, name, mailAddress,
                                                                    excluded);
}

MRVAddressDocument::Pointer MRVAddressDocument::recordOfClass_name_mailAddress_faxNumber_excludes(
    const MRVRecordKind& kind, const Text& name, const Text& mailAddress, const Text& faxNumber,
    const Record* excluded) {
    return dataController_->recordOfClass_name_mailAddress_faxNumber_excludes(
        kind, name, mailAddress, faxNumber, excluded);
}

MRVAddressDocument::Pointer MRVAddressDocument::recordOfClass_name_server_excludes(
    const MRVRecordKind& kind, const Text& name, const Text& server, const Record* excluded) {
    return dataController_->recordOfClass_name_server_excludes(kind, name, server, excluded);
}

std::optional<MRVRecordSet> MRVAddressDocument::membershipOfAddress(const Pointer& record) {
    return dataController_->getMembershipOfAddress(record);
}

MRVAddressDocument::Records MRVAddressDocument::sortedMembershipByNameOfAddress(
    const Pointer& record) {
    const auto groups = membershipOfAddress(record);
    // No membership result is treated like membership in no group.
    if (!groups) return {};
    Records sorted = groups->records();
    std::stable_sort(sorted.begin(), sorted.end(), [](const Pointer& a, const Pointer& b) {
        return a->compareByName(*b) == MRVComparisonResult::OrderedAscending;
    });
    return sorted;
}

// View state.

void MRVAddressDocument::setRecordsInListView(const Records& records) {
    // Compares addresses, not contents. getRecordsInListView() hands out the store's own list by
    // reference, and passing that back here must not assign the list to itself.
    if (&records != &dataController_->recordsInListView()) {
        dataController_->setRecordsInListView(records);
    }
}

void MRVAddressDocument::setCurrentRecordInDetailView(const Pointer& record) {
    dataController_->setRecordInDetailView(record);
}

void MRVAddressDocument::setDeviceDataShowing(bool showing) {
    dataController_->setIsDeviceDataShowing(showing);
}

void MRVAddressDocument::setDeviceDataDeleted(bool deleted) {
    dataController_->setIsDeviceDataDeleted(deleted);
}

void MRVAddressDocument::setMyFaxDataDeleted(bool deleted) {
    dataController_->setIsMyFaxDataDeleted(deleted);
}

// Changes.

void MRVAddressDocument::registerUndo(std::function<void()> action) {
    undoManager().registerUndoWithTarget(this, std::move(action));
}

void MRVAddressDocument::addRecord(const Pointer& record) {
    if (!record) return;
    // Another record of this kind with the same number leaves first, and its removal is registered
    // before this addition. If number 5 displaces an older 5, undoing in reverse order takes the
    // new one out before the older one returns, so the two never clash.
    recordWillChangeNumber_number(*record, record->number());
    // The closure holds the record itself, so undo and redo move the same object in and out of the
    // pool.
    registerUndo([this, record] { removeRecord(record); });
    dataController_->recordPoolOfClass(record->kind()).append(record);
    record->setDelegate(this);
    refreshAfterAdding();
}

// Makes one undo step and one view refresh for the whole list. Unlike addRecord(), it does not
// remove records that already hold the same numbers, so the caller must see to that.
void MRVAddressDocument::addRecordsFromArray(const Records& records) {
    registerUndo([this, records] { removeRecordsInArray(records); });
    for (const Pointer& record : records) {
        if (!record) continue;
        dataController_->recordPoolOfClass(record->kind()).append(record);
        record->setDelegate(this);
    }
    refreshAfterAdding();
}

// The store gets the whole list for each kind and is asked about that kind's share; one refusal
// rejects the entire list.
bool MRVAddressDocument::fitsEveryKind(const Records& records) {
    const MRVRecordKind* kinds[] = {
        &comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind()};
    return std::all_of(std::begin(kinds), std::end(kinds), [&](const MRVRecordKind* kind) {
        return dataController_->canAddRecords_ofClass(&records, *kind);
    });
}

bool MRVAddressDocument::addRecordsFromArray_renumber_rename(const Records* records, bool renumber,
                                                             bool rename) {
    if (records == nullptr) return false;
    // Only renumbering checks the room left; this plain path and a mere rename do not.
    if (!renumber && !rename) {
        addRecordsFromArray(*records);
        return true;
    }
    // Must come before the undo registration, so that a refusal leaves no step behind for records
    // that were never added.
    if (renumber && !fitsEveryKind(*records)) return false;
    registerUndo([this, list = *records] { removeRecordsInArray(list); });
    // Without a delegate meanwhile: new numbers and names are neither registered nor counted.
    dataController_->getRecordsFromArray_renumber_rename(*records, renumber, rename);
    refreshAfterAdding();
    // From here on, edits to these records reach the document and its undo manager again.
    for (const Pointer& record : *records) {
        if (record) record->setDelegate(this);
    }
    return true;
}

void MRVAddressDocument::removeRecord(const Pointer& record) {
    if (!record) return;
    // An emptied group drops its members, and an address leaves the groups that hold it. This
    // happens before the addition is registered and while delegates are still set, so undo in
    // reverse order first puts the record back and then restores the memberships.
    if (record->isGroup()) {
        asGroup(record)->setMembers(MRVRecordSet{});
    } else if (const MRVRecordKind* groupKind = record->groupClass()) {
        for (const Pointer& group : recordsOfClass(*groupKind)) {
            if (asGroup(group)->members().contains(record.get())) {
                asGroup(group)->removeMembersObject(record);
            }
        }
    }
    registerUndo([this, record] { addRecord(record); });
    dataController_->recordPoolOfClass(record->kind()).remove(record.get());
    // Later edits to the detached record must no longer reach this document.
    record->setDelegate(nullptr);
    refreshAfterRemoving({record});
}

void MRVAddressDocument::removeRecordsInArray(const Records& records) {
    const MRVRecordSet removing = setOf(records);
    // Pairs each address kind with the group kind that can hold it. Server addresses have no pair
    // here, so they are removed without any group work.
    const std::pair<const MRVRecordKind*, const MRVRecordKind*> pairs[] = {
        {&comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind(),
         &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind()},
        {&comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind(),
         &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind()},
        {&comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind(),
         &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind()}};
    for (const auto& [addressKind, groupKind] : pairs) {
        const Records addresses = recordsOfClass(*addressKind);
        prepareToRemove_fromAddresses_groups(&removing, &addresses, recordsOfClass(*groupKind));
    }
    // Registered after the membership changes, as in removeRecord(), so that undo brings the
    // records back before their memberships.
    registerUndo([this, records] { addRecordsFromArray(records); });
    for (const Pointer& record : records) {
        if (!record) continue;
        dataController_->recordPoolOfClass(record->kind()).remove(record.get());
        record->setDelegate(nullptr);
    }
    refreshAfterRemoving(records);
}

// Splits the addresses into those that stay and those that leave, then trims each group by one of
// the two sets. With Ann, Bob and Carl stored, removing Ann and the group Sales {Ann, Bob} gives
// staying {Bob, Carl} and leaving {Ann}: Sales keeps {Ann}, while a remaining group {Ann, Carl}
// keeps {Carl}. Without a set or an address list nothing happens.
void MRVAddressDocument::prepareToRemove_fromAddresses_groups(const MRVRecordSet* removing,
                                                              const Records* addresses,
                                                              const Records& groups) {
    if (removing == nullptr || addresses == nullptr) return;
    MRVRecordSet staying;
    MRVRecordSet leaving;
    for (const Pointer& address : *addresses) {
        (removing->contains(address.get()) ? leaving : staying).insert(address);
    }
    // A removed group keeps the removed addresses, so that its undo brings it back whole.
    for (const Pointer& group : groups) {
        if (removing->contains(group.get())) {
            asGroup(group)->removeMembers(staying);
        } else {
            asGroup(group)->removeMembers(leaving);
        }
    }
}

// Touches only the groups that differ. An address in Sales and Staff that should be in Staff and
// Board leaves Sales and joins Board, while Staff is not changed and so causes no needless undo
// step. An empty set takes the address out of all its groups.
void MRVAddressDocument::setMembership_ofAddress(const MRVRecordSet& groups,
                                                 const Pointer& address) {
    if (!address) return;
    // The loop runs over a result returned by value, not over the groups' own member sets, which
    // change inside it.
    for (const Pointer& group : membershipOfAddress(address).value_or(MRVRecordSet{})) {
        if (!groups.contains(group.get())) asGroup(group)->removeMembersObject(address);
    }
    for (const Pointer& group : groups) {
        if (!asGroup(group)->members().contains(address.get())) {
            asGroup(group)->addMembersObject(address);
        }
    }
}

// Covers the device's fax and e-mail groups only; PC-fax groups are not visited.
void MRVAddressDocument::validateGroupMembers() {
    for (auto& group : dataController_->currentData().deviceFaxGroups()) group->validMembers();
    for (auto& group : dataController_->currentData().deviceEmailGroups()) group->validMembers();
}

// E-mail settings.

std::optional<std::string> MRVAddressDocument::emailSubject() {
    return dataController_->currentData().emailSubject();
}

std::optional<std::string> MRVAddressDocument::emailBody() {
    return dataController_->currentData().emailBody();
}

void MRVAddressDocument::setEmailSubject(const std::optional<std::string>& subject) {
    auto& data = dataController_->currentData();
    // An absent or unchanged text ends here, so it leaves no undo step that would do nothing.
    if (!subject || *subject == data.emailSubject()) return;
    // The old text is captured before it is replaced. Changing "Scan" to "Report" registers a call
    // with "Scan", and that call registers "Report" in turn.
    registerUndo([this, old = data.emailSubject()] { setEmailSubject(old); });
    data.setEmailSubject(*subject);
}

void MRVAddressDocument::setEmailBody(const std::optional<std::string>& body) {
    auto& data = dataController_->currentData();
    if (!body || *body == data.emailBody()) return;
    registerUndo([this, old = data.emailBody()] { setEmailBody(old); });
    data.setEmailBody(*body);
}

void MRVAddressDocument::editEmailSettings() {
    MRVEmailSubjectSetting::emailPanel().runModalWithDocument(*this);
}

// Record delegate and view refresh.

void MRVAddressDocument::recordWillChangeNumber_number(Record& record, std::int32_t number) {
    // The record that takes a number pushes out the one holding it: when number 7 becomes 3, the
    // present 3 of the same kind is removed, undoably. Leaving out the record itself keeps it from
    // being removed when its number stays the same.
    if (Pointer other = recordOfClass_number_excludes(record.kind(), number, &record)) {
        removeRecord(other);
    }
}

void MRVAddressDocument::recordDidChange(Record& record) { refreshChangedRecord(record, true); }

// Changed membership does not rebuild the list as other edits do; a listed record is only
// refreshed.
void MRVAddressDocument::addressRecordChangedMembership(Record& record) {
    refreshChangedRecord(record, false);
}

void MRVAddressDocument::forEachView(const std::function<void(MRVAddressDocumentView&)>& call) {
    for (const auto& controller : windowControllers()) {
        // Window controllers that do not implement the view interface are skipped, and without
        // windows the call does nothing, so the document can work with no window open.
        if (auto* view = dynamic_cast<MRVAddressDocumentView*>(controller.get())) call(*view);
    }
}

void MRVAddressDocument::refreshAfterAdding() {
    forEachView([](MRVAddressDocumentView& w) { w.rebuildRecordsInListViewWithScroll(false); });
}

void MRVAddressDocument::refreshAfterRemoving(const Records& removed) {
    // A filtered copy in the old order, finished before any view is called, so that a view
    // changing the stored list cannot disturb the loop.
    Records shown;
    for (const Pointer& record : dataController_->recordsInListView()) {
        if (!contains(removed, record.get())) shown.push_back(record);
    }
    const bool deviceShown = isDeviceDataShow();
    forEachView([&](MRVAddressDocumentView& w) {
        w.showRecordsInListView(shown);
        if (deviceShown) w.removeMessageView();
    });
}

void MRVAddressDocument::refreshChangedRecord(Record& record, bool rebuildList) {
    // Both answers are taken before the first view is called, because rebuilding may change the
    // list or the detail record. This way all views act on the same state.
    const bool listed = contains(dataController_->recordsInListView(), &record);
    const Pointer detail = dataController_->recordInDetailView();
    forEachView([&](MRVAddressDocumentView& w) {
        if (rebuildList) w.rebuildRecordsInListViewWithScroll(false);
        if (listed) w.refreshListView();
        // The detail view is updated only when it shows this very record, so a change elsewhere
        // leaves it alone.
        if (detail.get() == &record) w.updateDetailView(detail);
    });
}
