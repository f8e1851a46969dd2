// The main window's commands: new, edit, copy, paste and delete, drags and drops, membership,
// and the document operations it passes on.
#include <algorithm>

#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowRules.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Model/MRVRecordArchive.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/window/Alert.h"

using platform::ui::DragOperation;
using platform::ui::DropPosition;
using platform::ui::ModalResponse;

namespace {

// Compared with the selected row's whole mask, not tested as a bit: a selection of 31 contains 16
// but still goes to the general paste validator.
constexpr int kMaskMyFax = 16;

// Menu tags are a numbering of their own, not the types of the record kinds: the e-mail group is
// tag 3 here but type 2 in populateBeMemberMenu. A tag with no entry gives null, which
// newRecordByTag relies on to ignore it.
const MRVRecordKind* newRecordClassOfTag(int tag) {
    switch (tag) {
        case 102:
            return &comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind();
        case 1:
            return &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind();
        case 302:
            return &comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind();
        case 3:
            return &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind();
        case 4:
            return &comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind();
        case 5:
            return &comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind();
        case 6:
            return &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind();
        default:
            return nullptr;
    }
}

}  // namespace

// Tags 5 and 6 are turned away although the table knows them. They belong to newMyFaxRecordByTag,
// which validateMenuItem leaves enabled while device data is hidden; this action is disabled then.
void MRVMainWindowController::newRecordByTag(int tag) {
    if (tag == 5 || tag == 6) return;
    if (const MRVRecordKind* kind = newRecordClassOfTag(tag)) {
        delegate_->newAddressRecord_andType(kind, selectedMask());
    }
}

// Past the guard the tag is 5 or 6, and both have an entry in the table, so the kind goes on
// without a null test. Admitting a further tag here means adding it to the table as well.
void MRVMainWindowController::newMyFaxRecordByTag(int tag) {
    if (tag != 5 && tag != 6) return;
    delegate_->newAddressRecord_andType(newRecordClassOfTag(tag), selectedMask());
}

// Runs on a double click in the tree. The document chooses the kind from the selected mask; a null
// answer means there is nothing to create for that row, and the call ends quietly.
void MRVMainWindowController::newRecordByTree() {
    if (const MRVRecordKind* kind = newRecordByTreeWithType(selectedMask())) {
        delegate_->newAddressRecord_andType(kind, selectedMask());
    }
}

// Rebuilds whatever wholeSearchStrings_ says, so this is how a search takes effect while
// controlTextDidChange holds back.
void MRVMainWindowController::search() { rebuildRecordsInListViewWithScroll(true); }

// With wholeSearchStrings_ off, each change of the text filters the list again at once; with it
// on, typing leaves the list alone until search() runs.
void MRVMainWindowController::controlTextDidChange(platform::ui::TextField&) {
    if (!wholeSearchStrings_) rebuildRecordsInListViewWithScroll(true);
}

// The list's record commands.

void MRVMainWindowController::editRecordListView() { delegate_->editRecord(selectedRecord()); }

// The pasteboard type is worked out from the selection as a whole and is empty when the records
// have none in common. validateCopyRecordsListView makes the same test, so the two must stay in
// step.
void MRVMainWindowController::copyRecordListView() {
    const Records records = selectedRecords();
    delegate_->copyRecords_andBoardType(records, mrvCommonPboardType(records));
}

bool MRVMainWindowController::validateCopyRecordsListView() {
    return mrvCommonPboardType(selectedRecords()).has_value();
}

// The destination is the mask of the tree's selected row; the rows selected in the list play no
// part.
void MRVMainWindowController::pasteRecordListView() { delegate_->pasteRecords(selectedMask()); }

bool MRVMainWindowController::validatePasteRecordsListView() {
    const int mask = selectedMask();
    return mask == kMaskMyFax ? delegate_->validatePasteRecordsPCFaxSelected()
                              : delegate_->validatePasteRecords(mask);
}

bool MRVMainWindowController::validatePasteRecordsTreeView() {
    return validatePasteRecordsListView();
}

// Pasting in the tree and in the list has the same destination, the tree's selected mask, so both
// the command and its validator simply reuse the list's.
void MRVMainWindowController::pasteRecordsTreeView() { pasteRecordListView(); }

// Only asks. Nothing is removed until the sheet closes and deleteAlertDidEnd sees its answer, so
// code placed after this call runs before the deletion.
void MRVMainWindowController::deleteRecordListView() {
    platform::ui::Alert alert;
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.setMessageText(mrvMessageText("IDS_MSG_DELETE_CONFIRM"));
    // OK has to be added first: deleteAlertDidEnd takes the first button as consent, so swapping
    // these two lines would make Cancel delete.
    alert.addButtonWithTitle(OKButtonLabel());
    alert.addButtonWithTitle(CancelButtonLabel());
    alert.beginSheetModalForWindow(*window(),
                                   [this](ModalResponse code) { deleteAlertDidEnd(code); });
}

// The selection is read when the sheet closes, not when it opened, so what is removed is what is
// selected at that moment.
void MRVMainWindowController::deleteAlertDidEnd(ModalResponse code) {
    if (code != platform::ui::AlertFirstButtonReturn) return;
    const Records records = selectedRecords();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // One flag is raised for each side touched: a selection of types 1 and 4 raises both the
        // device and the my-fax flag, a selection of type 4 alone just the latter.
        if ((*it)->type() == 4) {
            delegate_->setMyFaxDataDeleted(true);
        } else {
            delegate_->setDeviceDataDeleted(true);
        }
    }
    // Registered ahead of the removal because an undo manager runs the latest action first:
    // whatever the removal registers is undone before this one, which then finds the records back
    // in the list and can select them.
    selectAndScrollToRecordsOnUndoRedo(records);
    delegate_->removeRecordsInArray(records);
}

// Dragging and dropping: the pasteboard carries row numbers of this list only.

bool MRVMainWindowController::tableView_writeRowsWithIndexes_toPasteboard(
    platform::ui::TableView&, const std::vector<int>& rows, platform::ui::Pasteboard& pasteboard) {
    // Sorted so that the records, and the row numbers written below, follow the order of the list
    // and not that of the selection.
    std::vector<std::int64_t> indexes(rows.begin(), rows.end());
    std::sort(indexes.begin(), indexes.end());
    const Records dragged = mrvRecordsAtRows(delegate_->getRecordsInListView(), indexes);
    // A shorter result means some row had no record behind it. The drag is then refused as a
    // whole, as it is when the records share no pasteboard type.
    if (dragged.size() != rows.size() || !mrvCommonPboardType(dragged)) return false;
    pasteboard.declareTypes_owner({listViewIndexesPboardType()}, this);
    return pasteboard.setPropertyList_forType(
        mrvRowIndexesPlist(std::vector<int>(indexes.begin(), indexes.end())),
        listViewIndexesPboardType());
}

// Turns the row numbers on the pasteboard back into records through the list as it stands now. The
// result is right only while the list has not been rebuilt since the drag began, so callers fetch
// the records before they change the selection or the list. A pasteboard without row numbers gives
// an empty result.
MRVMainWindowController::Records MRVMainWindowController::draggedRecords(
    const platform::ui::Pasteboard& pasteboard) const {
    const auto rows =
        mrvRowIndexesFromPlist(pasteboard.propertyListForType(listViewIndexesPboardType()));
    if (!rows) return {};
    return mrvRecordsAtRows(delegate_->getRecordsInListView(), *rows);
}

DragOperation MRVMainWindowController::outlineView_validateDrop_proposedItem_proposedChildIndex(
    platform::ui::OutlineView&, const platform::ui::Pasteboard& pasteboard,
    platform::ui::OutlineItem item, int childIndex) {
    const auto* tree = static_cast<const MRVTreeItem*>(item);
    // A child index of -1 means a drop on the item itself; other values mean a place between its
    // children. A null item is the empty area of the tree, which has no mask to drop into.
    if (tree == nullptr || childIndex != -1) return DragOperation::None;
    return mrvValidateTreeDrop(tree->mask, draggedRecords(pasteboard),
                               delegate_->isDeviceDataShow());
}

bool MRVMainWindowController::outlineView_acceptDrop_item_childIndex(
    platform::ui::OutlineView& outline, const platform::ui::Pasteboard& pasteboard,
    platform::ui::OutlineItem item, int childIndex) {
    // Validating again also guarantees that item is not null before its mask is read below.
    if (outlineView_validateDrop_proposedItem_proposedChildIndex(
            outline, pasteboard, item, childIndex) == DragOperation::None) {
        return false;
    }
    const int mask = static_cast<const MRVTreeItem*>(item)->mask;
    // The records are archived before selectTypes and the rebuild, since those may replace the
    // list and the dragged row numbers would then point at other records.
    const std::vector<std::uint8_t> archive = mrvArchiveRecords(draggedRecords(pasteboard));
    selectTypes(mask);
    rebuildRecordsInListViewWithScroll(true);
    return delegate_->pasteRecordsFromArchive_drop_andType(archive, mask, mask);
}

DragOperation MRVMainWindowController::tableView_validateDrop_proposedRow_proposedDropOperation(
    platform::ui::TableView&, const platform::ui::Pasteboard& pasteboard, int row,
    DropPosition position) {
    const Records& shown = delegate_->getRecordsInListView();
    // Just a drop on an existing row counts, because that row's record is the group to join; a
    // drop between rows has no group.
    if (position != DropPosition::On || row < 0 || static_cast<std::size_t>(row) >= shown.size()) {
        return DragOperation::None;
    }
    return mrvValidateGroupRowDrop(shown[static_cast<std::size_t>(row)],
                                   draggedRecords(pasteboard));
}

bool MRVMainWindowController::tableView_acceptDrop_row_dropOperation(
    platform::ui::TableView& table, const platform::ui::Pasteboard& pasteboard, int row,
    DropPosition position) {
    // Link is the one answer accepted here, as the drop adds the records to a group and does not
    // copy or move them.
    if (tableView_validateDrop_proposedRow_proposedDropOperation(table, pasteboard, row,
                                                                 position) != DragOperation::Link) {
        return false;
    }
    // A copy of the pointer, not a reference into the list, so it stays good if the list's vector
    // changes while the members are being set.
    const Pointer group = delegate_->getRecordsInListView()[static_cast<std::size_t>(row)];
    return makeRecords_memberOf(draggedRecords(pasteboard), group);
}

// Membership.

bool MRVMainWindowController::makeRecords_memberOf(const Records& records, const Pointer& group) {
    // Casting a null pointer gives null, so this one test covers a missing record as well as one
    // that is not a group.
    auto* asGroup = dynamic_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord*>(group.get());
    if (asGroup == nullptr) return false;
    // Starts from the members the group has already, so the records are added to them and do not
    // replace them.
    MRVRecordSet members = asGroup->validMembers();
    for (const auto& record : records) {
        // Kinds are compared by address, so each kind must be a single object. Records of a kind
        // the group does not hold are skipped without a message.
        if (record && &record->kind() == group->memberClass()) members.insert(record);
    }
    MRVRecordError error;
    // The set is checked before the group sees it, so a refusal leaves the membership as it was.
    // It is passed by pointer, and what setMembers receives is the set as the check left it.
    if (!asGroup->validateMembers_error(&members, &error)) {
        platform::ui::Alert alert;
        alert.setAlertStyle(platform::ui::AlertStyle::Warning);
        alert.setMessageText(error.localizedDescription);
        alert.setInformativeText(error.localizedRecoverySuggestion.value_or(""));
        alert.beginSheetModalForWindow(*window(), [](ModalResponse) {});
        return false;
    }
    asGroup->setMembers(members);
    return true;
}

// Rebuilds the submenu on the populate notification. The item is disabled first and enabled again
// only once there are groups to offer, so both later early returns leave it disabled and empty.
void MRVMainWindowController::populateBeMemberMenu() {
    // The notification is observed from the constructor on, but the item is fetched in
    // takeOutlets, so it can still be null here.
    if (beMemberMenuItem_ == nullptr) return;
    beMemberMenuItem_->setEnabled(false);
    QMenu* submenu = beMemberMenuItem_->menu();
    // A copy of the action list, so removing actions from the menu does not disturb the loop.
    // removeAction only detaches an action, hence the separate delete.
    const auto items = submenu->actions();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        submenu->removeAction(*it);
        delete *it;
    }
    const MRVRecordKind* groupClass = mrvMembershipGroupClass(selectedRecords());
    if (groupClass == nullptr) return;
    const Records groups = delegate_->sortedRecordsOfClass(*groupClass);
    if (groups.empty()) return;
    beMemberMenuItem_->setEnabled(true);
    const int type = groupClass->type();
    for (const auto& group : groups) {
        // The item carries the group's number, not a pointer to the group, which is looked up
        // again on the click. An e-mail group numbered 7 has type 2, so its item calls
        // beDeviceEmailMemberByTag(7).
        platform::ui::addMenuItem(*submenu, group->name().value_or(""), group->number(),
                                  [this, type](QAction& item) {
                                      const int tag = platform::ui::tagOf(item);
                                      if (type == 1) beDeviceFaxMemberByTag(tag);
                                      if (type == 2) beDeviceEmailMemberByTag(tag);
                                      if (type == 4) beMyFaxMemberByTag(tag);
                                  });
    }
}

// Acts on the selection at the time of the click. If the class no longer has a record with this
// number, nothing happens.
void MRVMainWindowController::memberByTag(int tag, const MRVRecordKind* groupClass) {
    if (const Pointer group = delegate_->recordOfClass_number(*groupClass, tag)) {
        makeRecords_memberOf(selectedRecords(), group);
    }
}

void MRVMainWindowController::beDeviceFaxMemberByTag(int tag) {
    memberByTag(tag, &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind());
}

void MRVMainWindowController::beDeviceEmailMemberByTag(int tag) {
    memberByTag(tag, &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind());
}

void MRVMainWindowController::beMyFaxMemberByTag(int tag) {
    memberByTag(tag, &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind());
}

// The document's operations, passed on.

bool MRVMainWindowController::isDeviceDataShow() { return delegate_->isDeviceDataShow(); }
void MRVMainWindowController::setDeviceDataShowing(bool showing) {
    delegate_->setDeviceDataShowing(showing);
}
// Hands out the document's own vector by reference: a change made through it changes what the
// table callbacks read, and the table then needs a reload.
MRVMainWindowController::Records& MRVMainWindowController::getRecordsInListView() {
    return delegate_->getRecordsInListView();
}
MRVMainWindowController::Pointer MRVMainWindowController::getRecordInDetailView() {
    return delegate_->getRecordInDetailView();
}
void MRVMainWindowController::setCurrentRecordInDetailView(const Pointer& record) {
    if (delegate_ != nullptr) delegate_->setCurrentRecordInDetailView(record);
}
bool MRVMainWindowController::validatePasteRecords(int mask) {
    return delegate_->validatePasteRecords(mask);
}
void MRVMainWindowController::newAddressRecord_andType(const MRVRecordKind* recordClass, int mask) {
    delegate_->newAddressRecord_andType(recordClass, mask);
}
// The argument is ignored: the tree's current selection decides, whatever mask the caller passes.
const MRVRecordKind* MRVMainWindowController::newRecordByTreeWithType(int) {
    return delegate_->newRecordByTreeWithType(selectedMask());
}
void MRVMainWindowController::pasteRecords(int mask) { delegate_->pasteRecords(mask); }
void MRVMainWindowController::editRecord(const Pointer& record) { delegate_->editRecord(record); }
void MRVMainWindowController::removeRecordsInArray(const Records& records) {
    delegate_->removeRecordsInArray(records);
}
MRVMainWindowController::Records MRVMainWindowController::sortedMembershipByNameOfAddress(
    const Pointer& record) {
    return delegate_->sortedMembershipByNameOfAddress(record);
}
MRVMainWindowController::Pointer MRVMainWindowController::recordOfClass_number(
    const MRVRecordKind& recordClass, std::int32_t number) {
    return delegate_->recordOfClass_number(recordClass, number);
}
void MRVMainWindowController::copyRecords_andBoardType(
    const Records& records, const std::optional<std::string>& boardType) {
    delegate_->copyRecords_andBoardType(records, boardType);
}
MRVMainWindowController::Records MRVMainWindowController::recordsOfTypes(int mask) {
    return delegate_->recordsOfTypes(mask);
}
MRVMainWindowController::Records MRVMainWindowController::sortedRecordsOfClass(
    const MRVRecordKind& recordClass) {
    return delegate_->sortedRecordsOfClass(recordClass);
}
void MRVMainWindowController::setDeviceDataDeleted(bool deleted) {
    delegate_->setDeviceDataDeleted(deleted);
}
// Moves the tree to the pasted types and rebuilds the list before the document takes the records.
// When no tree row has exactly this mask, the selection stays where it was and the paste goes
// ahead all the same.
bool MRVMainWindowController::pasteRecordsFromArchive_drop_andType(
    std::span<const std::uint8_t> archive, std::int32_t drop, int mask) {
    selectTypes(mask);
    rebuildRecordsInListViewWithScroll(true);
    return delegate_->pasteRecordsFromArchive_drop_andType(archive, drop, mask);
}
void MRVMainWindowController::setMyFaxDataDeleted(bool deleted) {
    delegate_->setMyFaxDataDeleted(deleted);
}
bool MRVMainWindowController::validatePasteRecordsPCFaxSelected() {
    return delegate_->validatePasteRecordsPCFaxSelected();
}
