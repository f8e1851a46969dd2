// The main window's record list: turns keys, context clicks and the edit commands into calls on
// its delegate (the main window controller), and keeps the sort order and the scroll position
// in line with the selection. Actions are named by their selectors ("copy:", "delete:", ...).
#pragma once

#include <QMenu>
#include <string_view>
#include <vector>

#include "Contavel/AddBookClass/MainWindow/MRVViewDelegates.h"
#include "platform/ui/views/TableView.h"

// The posted name the main window fills its membership submenu on.
inline constexpr char kPopulateBeMemberMenuNotification[] = "populateBeMemberMenu";

// The rule of choosing a sort column: the primary descriptor flips when the column already is
// the primary key, keeps its last direction when it is a later key, and takes the prototype's
// direction when it was never among the descriptors; the other descriptors follow in order.
std::vector<platform::ui::SortDescriptor> mrvSortDescriptorsChoosing(
    const std::vector<platform::ui::SortDescriptor>& current,
    const platform::ui::SortDescriptor& prototype);

class MRVListView : public platform::ui::TableView, public MRVListViewDelegate {
public:
    explicit MRVListView(QWidget* parent = nullptr);

    // Not owned; nullptr leaves the delegate as it was.
    void initListViewDelegate(MRVListViewDelegate* delegate);
    void initTableViewDelegate(MRVTableViewDelegate* delegate);
    MRVListViewDelegate* myListViewDelegate() const { return myListViewDelegate_; }
    MRVTableViewDelegate* myTableViewDelegate() const { return myTableViewDelegate_; }

    // The standard context menu; not owned.
    void setMenu(QMenu* menu) { menu_ = menu; }
    QMenu* menu() const { return menu_; }

    // Answers whether the key was handled; false leaves it to the table.
    bool keyDown(platform::ui::TableKey key);
    // A context click: adjusts the selection at the row under it with the current modifier
    // keys, posts "populateBeMemberMenu" and answers the standard menu.
    QMenu* menuForEvent(const QContextMenuEvent& event);
    bool validateUserInterfaceItem(std::string_view action);

    void copy_();
    void paste_();
    void delete_();
    // The edit action; `sender` this view means its double click, which edits only on a row.
    void btnEditListView(const void* sender);

    // The first column whose prototype has the key of the first sort descriptor; none when
    // there is no descriptor or no such column.
    const platform::ui::TableColumn* tagSortedTableColumn() const;
    void tagSetSortedTableColumn(const platform::ui::TableColumn& column);
    void scrollSelectedRowsToVisible();

    // The delegate's calls, for menus and keys that address the view.
    void editRecordListView() override;
    void deleteRecordListView() override;
    void copyRecordListView() override;
    void pasteRecordListView() override;
    bool validateCopyRecordsListView() override;
    bool validatePasteRecordsListView() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void willDrawRow(int row) override;

private:
    void selectForContextClick(int row);

    MRVListViewDelegate* myListViewDelegate_ = nullptr;
    MRVTableViewDelegate* myTableViewDelegate_ = nullptr;
    QMenu* menu_ = nullptr;
    int doubleClickedRow_ = -1;
};
