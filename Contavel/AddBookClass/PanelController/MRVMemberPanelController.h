// The two-list sheet ("Membership") of the record editor: a group's members, or the groups an
// address belongs to. Records move between the lists with Add and Delete, double clicks and
// drags; the right list is bounded by the group limits. On OK the caller's list becomes the
// right list; the caller applies it when its own panel is confirmed.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <memory>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/WindowController.h"

class MRVMemberPanelController final : public platform::ui::WindowController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
public:
    using Pointer = MRVAddressRecordPointer;
    using Records = std::vector<Pointer>;

    // A new editor with two empty lists; the kind comes from the record it is run with.
    static std::unique_ptr<MRVMemberPanelController> memberPanelForGroup(bool isGroup);
    MRVMemberPanelController();
    ~MRVMemberPanelController() override;

    // Runs the editor as a sheet on `parent` (application-modally without one): 1 for OK, when
    // `current` becomes the right list, 0 for Cancel.
    int runModalWithRecord_current_candidates_parent(const Pointer& record, Records& current,
                                                     const Records& candidates, QWidget* parent);

    void btnAdd();
    void btnDelete();
    void btnOk();
    void btnCancel();
    void btnHelp();
    // Moves records from one table's list to the other's; false for no records or a refused
    // move (both lists unchanged).
    bool moveRecords_from_to(const Records* records, platform::ui::TableView& from,
                             platform::ui::TableView& to);
    // The limits of the right list: the group's own, or each joined group's.
    bool canAddMembersFrom(const Records& records);
    bool canBeMembersOf(const Records& groups);

    const Records& recordsInLeftList() const { return recordsInLeftList_; }
    const Records& recordsInRightList() const { return recordsInRightList_; }
    platform::ui::TableView* tblLeftList() const { return tblLeftList_; }
    platform::ui::TableView* tblRightList() const { return tblRightList_; }
    QPushButton* buttonAdd() const { return buttonAdd_; }
    QPushButton* buttonDelete() const { return buttonDelete_; }
    QPushButton* buttonOk() const { return buttonOk_; }
    QPushButton* buttonCancel() const { return buttonCancel_; }

    int numberOfRowsInTableView(platform::ui::TableView& table) override;
    std::string tableView_objectValueForTableColumn_row(platform::ui::TableView& table,
                                                        const platform::ui::TableColumn& column,
                                                        int row) override;
    void tableView_sortDescriptorsDidChange(
        platform::ui::TableView& table, const std::vector<platform::ui::SortDescriptor>&) override;
    bool tableView_writeRowsWithIndexes_toPasteboard(platform::ui::TableView& table,
                                                     const std::vector<int>& rows,
                                                     platform::ui::Pasteboard& pasteboard) override;
    platform::ui::DragOperation tableView_validateDrop_proposedRow_proposedDropOperation(
        platform::ui::TableView& table, const platform::ui::Pasteboard& pasteboard, int row,
        platform::ui::DropPosition position) override;
    bool tableView_acceptDrop_row_dropOperation(platform::ui::TableView& table,
                                                const platform::ui::Pasteboard& pasteboard, int row,
                                                platform::ui::DropPosition position) override;
    void tableViewSelectionDidChange(platform::ui::TableView& table) override;
    bool tableView_drawCell(platform::ui::TableView& table, const platform::ui::TableColumn& column,
                            int row, QPainter& painter, const QRect& rect, bool selected) override;

protected:
    void windowDidLoad() override;

private:
    Records& listOf(const platform::ui::TableView& table);
    void setTitlesFor(bool group);
    void layOutFor(bool pcFax);
    void sortAndSelectFirst(platform::ui::TableView& table);
    void sortList(platform::ui::TableView& table);
    void selectRecords(platform::ui::TableView& table, const Records& records);
    Records selectedRecords(platform::ui::TableView& table);
    void updateButtons();
    void endRun(int code);

    Pointer record_;
    Records recordsInLeftList_;
    Records recordsInRightList_;
    bool showsIcons_ = false;
    // The table whose rows a drag carries: a drop back onto it is refused.
    const platform::ui::TableView* dragSource_ = nullptr;
    platform::ui::TableView* tblLeftList_ = nullptr;
    platform::ui::TableView* tblRightList_ = nullptr;
    QLabel* txtLeftList_ = nullptr;
    QLabel* txtRightList_ = nullptr;
    QPushButton* buttonAdd_ = nullptr;
    QPushButton* buttonDelete_ = nullptr;
    QPushButton* buttonOk_ = nullptr;
    QPushButton* buttonCancel_ = nullptr;
    QPushButton* buttonHelp_ = nullptr;
};
