/*
 * Edits memberships in a modal panel with two lists, the candidates on the left and the chosen
 * records on the right. The caller's list is copied in when a run starts and copied back only when
 * it ends with 1, so Cancel drops the changes. Buttons, double-clicks and drags all lead to
 * moveRecords_from_to, which checks whether the move is allowed, shifts records between the two
 * vectors and renews rows, selections and buttons. The tables read their rows from these vectors
 * through listOf, so a change to a vector has to be followed by a reload of its table.
 */
#include "Contavel/AddBookClass/PanelController/MRVMemberPanelController.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <set>

#include "Contavel/AddBookClass/MRVRecordKeyValue.h"
#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

using platform::ui::TableColumn;
using platform::ui::TableView;
using Group = comKorvalenNdLoomfieldScannerMRVGroupRecord;

namespace {

// These strings serve as column identifiers and sort keys, and the name key also fetches the value
// shown through mrvRecordValueForKey.
constexpr char kNumberKey[] = "number";
constexpr char kNameKey[] = "name";
constexpr int kIconSize = 16;

// Compares pointers, not contents: two separate records with the same number and name count as
// different.
bool contains(const MRVMemberPanelController::Records& list, const MRVAddressRecordPointer& r) {
    return std::find(list.begin(), list.end(), r) != list.end();
}

TableColumn numberColumn(const std::string& title) {
    return {kNumberKey, title, 60, platform::ui::SortDescriptor{kNumberKey, true}};
}

TableColumn nameColumn(const std::string& title) {
    return {kNameKey, title, 160, platform::ui::SortDescriptor{kNameKey, true}};
}

// The selection a list keeps after records left it (see moveRecords_from_to).
std::vector<int> selectionAfterRemoval(const MRVMemberPanelController::Records& before,
                                       const std::vector<int>& selectedRows,
                                       const MRVMemberPanelController::Records& after) {
    // Selected rows whose records are still in the list win, at their new positions. The selected
    // rows must be valid indexes into the list as it was before.
    std::vector<int> rows;
    for (int row : selectedRows) {
        const auto it =
            std::find(after.begin(), after.end(), before[static_cast<std::size_t>(row)]);
        if (it != after.end()) rows.push_back(static_cast<int>(it - after.begin()));
    }
    if (!rows.empty() || selectedRows.empty() || after.empty()) return rows;
    const int last = *std::max_element(selectedRows.begin(), selectedRows.end());
    // Otherwise the nearest surviving record below the last selected row is taken. With A B C D,
    // rows 1 and 2 selected and both moved away, the search starts at C, finds D and returns its
    // new row 1.
    for (std::size_t i = static_cast<std::size_t>(last); i < before.size(); ++i) {
        const auto it = std::find(after.begin(), after.end(), before[i]);
        if (it != after.end()) return {static_cast<int>(it - after.begin())};
    }
    // Nothing survived below, so the search goes upwards: with A B C and C moved away, it finds B
    // at row 1.
    for (int i = last - 1; i >= 0; --i) {
        const auto it = std::find(after.begin(), after.end(), before[static_cast<std::size_t>(i)]);
        if (it != after.end()) return {static_cast<int>(it - after.begin())};
    }
    return {};
}

}  // namespace

std::unique_ptr<MRVMemberPanelController> MRVMemberPanelController::memberPanelForGroup(bool) {
    auto panel = std::make_unique<MRVMemberPanelController>();
    // Asking for the window loads it, so a layout that cannot be built gives the caller null here
    // instead of a panel without controls.
    if (panel->window() == nullptr) return nullptr;
    return panel;
}

MRVMemberPanelController::MRVMemberPanelController() : WindowController("Membership") {
    mrvRegisterMembershipLayout();
}

MRVMemberPanelController::~MRVMemberPanelController() {
    // The window belongs to the base class and outlives this destructor body, so the tables must
    // stop calling back into an object that is being destroyed. The pointers are null if the
    // window was never loaded.
    for (TableView* table : {tblLeftList_, tblRightList_}) {
        if (table != nullptr) {
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
        }
    }
}

void MRVMemberPanelController::windowDidLoad() {
    tblLeftList_ = outlet<TableView>("tblLeftList");
    tblRightList_ = outlet<TableView>("tblRightList");
    txtLeftList_ = outlet<QLabel>("txtLeftList");
    txtRightList_ = outlet<QLabel>("txtRightList");
    buttonAdd_ = outlet<QPushButton>("buttonAdd");
    buttonDelete_ = outlet<QPushButton>("buttonDelete");
    buttonOk_ = outlet<QPushButton>("buttonOk");
    buttonCancel_ = outlet<QPushButton>("buttonCancel");
    buttonHelp_ = outlet<QPushButton>("buttonHelp");
    for (TableView* table : {tblLeftList_, tblRightList_}) {
        table->setDataSource(this);
        table->setDelegate(this);
        table->setAllowsMultipleSelection(true);
        // Both tables accept the same type, which lets a drag go in either direction.
        table->registerForDraggedTypes({memberListIndexesPboardType()});
    }
    tblLeftList_->setDoubleAction([this](TableView& table) {
        // A double-click outside the rows reports a negative row and must not move the current
        // selection.
        if (table.clickedRow() >= 0) btnAdd();
    });
    tblRightList_->setDoubleAction([this](TableView& table) {
        if (table.clickedRow() >= 0) btnDelete();
    });
    buttonAdd_->setText(QString::fromStdString(mrvUIString("Member.Add.Button", "Add")));
    buttonDelete_->setText(QString::fromStdString(mrvUIString("Member.Delete.Button", "Delete")));
    buttonOk_->setText(QString::fromStdString(mrvUIString("Common.Ok.Button", "OK")));
    buttonCancel_->setText(QString::fromStdString(mrvUIString("Common.Cancel.Button", "Cancel")));
    QObject::connect(buttonAdd_, &QPushButton::clicked, [this] { btnAdd(); });
    QObject::connect(buttonDelete_, &QPushButton::clicked, [this] { btnDelete(); });
    QObject::connect(buttonOk_, &QPushButton::clicked, [this] { btnOk(); });
    QObject::connect(buttonCancel_, &QPushButton::clicked, [this] { btnCancel(); });
    QObject::connect(buttonHelp_, &QPushButton::clicked, [this] { btnHelp(); });
    // Placeholder state, as no record is known yet; each run sets titles and columns again for its
    // record.
    setTitlesFor(true);
    layOutFor(false);
}

// A group gets lists of members, another record gets lists of the groups it can belong to. The
// window title repeats the label of the right list.
void MRVMemberPanelController::setTitlesFor(bool group) {
    txtLeftList_->setText(QString::fromStdString(
        group ? mrvUIString("Member.LeftList.Label", "List of Selectable Registers :")
              : mrvUIString("Membership.LeftList.Label", "List of Selectable Groups :")));
    txtRightList_->setText(QString::fromStdString(
        group ? mrvUIString("Member.RightList.Label", "Members in Group :")
              : mrvUIString("Membership.RightList.Label", "This Entry is a member of :")));
    window()->setWindowTitle(txtRightList_->text());
}

void MRVMemberPanelController::layOutFor(bool pcFax) {
    // Headings follow the contents of the lists, not the record itself: for a record that is no
    // group the rows are groups, hence "Group Name". Without a record the member headings are
    // used.
    const bool group = record_ && record_->isGroup();
    const std::string idTitle = group || !record_ ? mrvUIString("Common.Member.ID", "ID")
                                                  : mrvUIString("Common.Group.ID", "ID");
    const std::string nameTitle = group || !record_
                                      ? mrvUIString("Common.Member.Name", "Name")
                                      : mrvUIString("Common.Group.Name", "Group Name");
    showsIcons_ = pcFax;
    for (TableView* table : {tblLeftList_, tblRightList_}) {
        // Both columns are removed first, so repeated calls neither duplicate them nor leave a
        // number column from an earlier run.
        table->removeTableColumnWithIdentifier(kNumberKey);
        table->removeTableColumnWithIdentifier(kNameKey);
        if (!pcFax) table->addTableColumn(numberColumn(idTitle));
        table->addTableColumn(nameColumn(nameTitle));
        // Sorting starts with the first column: the number, or the name when the number column is
        // left out. The prototype can be dereferenced because both column helpers set one.
        const TableColumn& sortBy = table->tableColumns().front();
        table->setSortDescriptors({*sortBy.sortDescriptorPrototype});
    }
}

int MRVMemberPanelController::runModalWithRecord_current_candidates_parent(
    const Pointer& record, Records& current, const Records& candidates, QWidget* parent) {
    // Loading the window here also fills the table and button pointers used below. Without a
    // window or a record the result is 0 and current is untouched.
    QWidget* sheet = window();
    if (sheet == nullptr || !record) return 0;
    // The record has to be set before layOutFor, which reads it to choose the headings.
    record_ = record;
    recordsInRightList_ = current;
    recordsInLeftList_.clear();
    for (const Pointer& candidate : candidates) {
        // Candidates that are already chosen are left out, so a record does not start in both
        // lists.
        if (!contains(current, candidate)) recordsInLeftList_.push_back(candidate);
    }
    platform::ui::makeFirstResponderNone(*sheet);
    setTitlesFor(record->isGroup());
    // Records of type 4 get the name column alone, drawn with icons.
    layOutFor(record->type() == 4);
    sortAndSelectFirst(*tblLeftList_);
    sortAndSelectFirst(*tblRightList_);
    updateButtons();

    auto& app = platform::ui::Application::sharedApplication();
    // Either call blocks until endRun stops it; a parent makes the panel a sheet on that window.
    const int code = parent != nullptr ? app.runModalSheetForWindow(*sheet, *parent)
                                       : app.runModalForWindow(*sheet);
    platform::ui::makeFirstResponderNone(*sheet);
    sheet->hide();
    // The result must be taken before the lists are cleared below.
    if (code == 1) current = recordsInRightList_;
    // The controller can be run again, so it gives up its references to the records, and the
    // reloads keep the tables from showing rows that no longer exist.
    recordsInLeftList_.clear();
    recordsInRightList_.clear();
    record_.reset();
    dragSource_ = nullptr;
    tblLeftList_->reloadData();
    tblRightList_->reloadData();
    return code == 1 ? 1 : 0;
}

// Any table other than the left one counts as the right one.
MRVMemberPanelController::Records& MRVMemberPanelController::listOf(const TableView& table) {
    return &table == tblLeftList_ ? recordsInLeftList_ : recordsInRightList_;
}

void MRVMemberPanelController::sortList(TableView& table) {
    mrvSortRecords(listOf(table), table.sortDescriptors());
}

void MRVMemberPanelController::sortAndSelectFirst(TableView& table) {
    sortList(table);
    table.reloadData();
    // The old selection is cleared first, because its row numbers belong to the previous contents;
    // an empty list ends with none.
    table.selectRowIndexes_byExtendingSelection({}, false);
    if (!listOf(table).empty()) table.selectRowIndexes_byExtendingSelection({0}, false);
}

// Returns copies of the pointers, so the result stays valid while the list changes. Row numbers
// beyond the list are skipped.
MRVMemberPanelController::Records MRVMemberPanelController::selectedRecords(TableView& table) {
    Records out;
    const Records& list = listOf(table);
    for (int row : table.selectedRowIndexes()) {
        if (row >= 0 && static_cast<std::size_t>(row) < list.size()) {
            out.push_back(list[static_cast<std::size_t>(row)]);
        }
    }
    return out;
}

// Finds the records again by identity, which is what carries a selection over a sort or a move.
void MRVMemberPanelController::selectRecords(TableView& table, const Records& records) {
    std::vector<int> rows;
    const Records& list = listOf(table);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (contains(records, list[i])) rows.push_back(static_cast<int>(i));
    }
    table.selectRowIndexes_byExtendingSelection(rows, false);
}

void MRVMemberPanelController::btnAdd() {
    const Records moving = selectedRecords(*tblLeftList_);
    moveRecords_from_to(&moving, *tblLeftList_, *tblRightList_);
}

void MRVMemberPanelController::btnDelete() {
    const Records moving = selectedRecords(*tblRightList_);
    moveRecords_from_to(&moving, *tblRightList_, *tblLeftList_);
}

void MRVMemberPanelController::btnOk() {
    // A field that refuses to end its editing keeps the panel open; Cancel does not ask.
    if (platform::ui::makeFirstResponderNone(*window())) endRun(1);
}

void MRVMemberPanelController::btnCancel() { endRun(0); }

void MRVMemberPanelController::endRun(int code) {
    platform::ui::Application::sharedApplication().stopModalWithCode(code);
}

void MRVMemberPanelController::btnHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(
        std::string("HID_DLG_ADD_GROUP_MEMBER"), std::nullopt);
}

// False means null records or a refused move, both with the lists unchanged; an empty selection
// counts as done. The records must not be the source list itself, since that list is erased from
// before they are inserted; the callers pass copies.
bool MRVMemberPanelController::moveRecords_from_to(const Records* records, TableView& from,
                                                   TableView& to) {
    if (records == nullptr) return false;
    if (records->empty()) return true;
    // Only moves into the right list are checked; taking records out is free. For a group its own
    // capacity counts, for another record each group it would join has to agree.
    if (&to == tblRightList_ && record_) {
        const bool allowed =
            record_->isGroup() ? canAddMembersFrom(*records) : canBeMembersOf(*records);
        if (!allowed) return false;
    }
    Records& source = listOf(from);
    // The old order is copied before the erase, because selectionAfterRemoval looks for neighbours
    // in it.
    const Records before = source;
    const std::vector<int> selected = from.selectedRowIndexes();
    std::erase_if(source, [records](const Pointer& r) { return contains(*records, r); });
    const std::vector<int> keep = selectionAfterRemoval(before, selected, source);
    from.reloadData();
    from.selectRowIndexes_byExtendingSelection(keep, false);

    Records& destination = listOf(to);
    destination.insert(destination.end(), records->begin(), records->end());
    // Appended records get their final rows only from the sort, so reload and selection come after
    // it.
    sortList(to);
    to.reloadData();
    selectRecords(to, *records);
    updateButtons();
    return true;
}

bool MRVMemberPanelController::canAddMembersFrom(const Records& records) {
    const std::size_t max = record_->maxMembers();
    const std::size_t n = recordsInRightList_.size();
    // With a maximum of 5 and 4 members, adding 2 makes 6 and is refused; as one place is left,
    // the "MULTI" texts are shown. With 5 members already there is no room, and the "SINGLE" texts
    // are shown.
    if (n + records.size() <= max) return true;
    const bool room = n < max;
    mrvRunWarningAlert(mrvLocalizedString(room ? "IDS_ERRMSG_ADD_MULTI (part 1)"
                                               : "IDS_ERRMSG_ADD_SINGLE (part 1)"),
                       mrvLocalizedString(room ? "IDS_ERRMSG_ADD_MULTI (part 2)"
                                               : "IDS_ERRMSG_ADD_SINGLE (part 2)"),
                       {OKButtonLabel()});
    return false;
}

bool MRVMemberPanelController::canBeMembersOf(const Records& groups) {
    for (const Pointer& record : groups) {
        auto group = std::dynamic_pointer_cast<Group>(record);
        if (!group) continue;
        // The record is added to a copy of the group's members and the group checks that copy, so
        // its own members stay as they are. One group that objects stops the whole move.
        MRVRecordSet proposed = group->validMembers();
        proposed.insert(record_);
        MRVRecordError error;
        if (!group->validateMembers_error(&proposed, &error)) {
            mrvRunWarningAlert(error.localizedDescription,
                               error.localizedRecoverySuggestion.value_or(""), {OKButtonLabel()});
            return false;
        }
    }
    return true;
}

void MRVMemberPanelController::updateButtons() {
    buttonAdd_->setEnabled(!tblLeftList_->selectedRowIndexes().empty());
    buttonDelete_->setEnabled(!tblRightList_->selectedRowIndexes().empty());
}

int MRVMemberPanelController::numberOfRowsInTableView(TableView& table) {
    return static_cast<int>(listOf(table).size());
}

std::string MRVMemberPanelController::tableView_objectValueForTableColumn_row(
    TableView& table, const TableColumn& column, int row) {
    const Records& list = listOf(table);
    // A row outside the list gives an empty text instead of reading past its end.
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return {};
    const Pointer& record = list[static_cast<std::size_t>(row)];
    if (!record) return {};
    // Numbers show as the device shows them, "%03d".
    if (column.identifier == kNumberKey) return record->numberString();
    return mrvRecordValueForKey(*record, column.identifier);
}

void MRVMemberPanelController::tableView_sortDescriptorsDidChange(
    TableView& table, const std::vector<platform::ui::SortDescriptor>&) {
    // The selection is remembered as records because sorting changes the rows: reversing four rows
    // takes the record at row 0 to row 3.
    const Records selected = selectedRecords(table);
    sortList(table);
    table.reloadData();
    selectRecords(table, selected);
}

bool MRVMemberPanelController::tableView_writeRowsWithIndexes_toPasteboard(
    TableView& table, const std::vector<int>& rows, platform::ui::Pasteboard& pasteboard) {
    // Only row numbers travel on the pasteboard. They mean something only together with
    // dragSource_ and while the source list keeps its order.
    platform::PlistValue::Array indexes;
    for (int row : rows) indexes.push_back(platform::PlistValue::integer(row));
    const std::string& type = memberListIndexesPboardType();
    pasteboard.declareTypes_owner({type}, this);
    if (!pasteboard.setPropertyList_forType(platform::PlistValue::array(std::move(indexes)),
                                            type)) {
        return false;
    }
    // Set only after the pasteboard has accepted the rows, so a failed start does not name a new
    // source.
    dragSource_ = &table;
    return true;
}

platform::ui::DragOperation
MRVMemberPanelController::tableView_validateDrop_proposedRow_proposedDropOperation(
    TableView& table, const platform::ui::Pasteboard& pasteboard, int, platform::ui::DropPosition) {
    // A drop needs a drag begun in the other table; within one table it would achieve nothing,
    // since the sort decides the order.
    if (dragSource_ == nullptr || dragSource_ == &table) return platform::ui::DragOperation::None;
    if (!pasteboard.availableTypeFromArray({memberListIndexesPboardType()})) {
        return platform::ui::DragOperation::None;
    }
    return platform::ui::DragOperation::Move;
}

bool MRVMemberPanelController::tableView_acceptDrop_row_dropOperation(
    TableView& table, const platform::ui::Pasteboard& pasteboard, int, platform::ui::DropPosition) {
    if (dragSource_ == nullptr || dragSource_ == &table) return false;
    TableView& source = dragSource_ == tblLeftList_ ? *tblLeftList_ : *tblRightList_;
    const auto indexes = pasteboard.propertyListForType(memberListIndexesPboardType());
    const auto* array = indexes ? indexes->asArray() : nullptr;
    if (array == nullptr) return false;
    const Records& list = listOf(source);
    Records moving;
    for (const auto& value : *array) {
        const auto index = value.asInteger();
        // The first unusable index ends the reading, but the records before it still move: with
        // three rows, the indexes 0, 5, 1 move row 0 only.
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= list.size()) break;
        moving.push_back(list[static_cast<std::size_t>(*index)]);
    }
    // The drag is over whether or not the move is allowed, so its source is forgotten before the
    // move can open an alert.
    dragSource_ = nullptr;
    return moveRecords_from_to(&moving, source, table);
}

void MRVMemberPanelController::tableViewSelectionDidChange(TableView&) { updateButtons(); }

bool MRVMemberPanelController::tableView_drawCell(TableView& table, const TableColumn& column,
                                                  int row, QPainter& painter, const QRect& rect,
                                                  bool selected) {
    (void)selected;
    // False leaves the cell to the table's own drawing, as it does below for a missing record or
    // icon.
    if (!showsIcons_ || table.columnWithIdentifier(column.identifier) != 0) return false;
    const Records& list = listOf(table);
    if (row < 0 || static_cast<std::size_t>(row) >= list.size() ||
        !list[static_cast<std::size_t>(row)]) {
        return false;
    }
    const Pointer& record = list[static_cast<std::size_t>(row)];
    const auto icon = record->typeIcon();
    if (!icon) return false;
    const QPixmap pixmap(QString::fromStdString(icon->path));
    // The icon is centred vertically: in a row 20 high it starts (20 - 16) / 2 = 2 pixels down.
    // The text starts 22 pixels in, which leaves 4 after the icon's 2 pixel margin and 16 pixel
    // width.
    const QRect iconRect(rect.left() + 2, rect.top() + (rect.height() - kIconSize) / 2, kIconSize,
                         kIconSize);
    painter.drawPixmap(iconRect, pixmap);
    painter.drawText(rect.adjusted(kIconSize + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(record->name().value_or("")));
    return true;
}
