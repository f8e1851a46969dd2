// The editor's one document window: the source tree of record kinds, the record list of the
// chosen kind (filtered by the search field, sorted by its sort descriptors), the detail text of
// the selected record, the toolbar, the status line and the overlay shown over device lists
// while device data is hidden. It owns no records: everything comes from its delegate, the
// document, and edits, pastes, drops and deletions go back to it.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/AddBookClass/MRVMainWindowControllerDelegate.h"
#include "Contavel/AddBookClass/MainWindow/MRVIconTextFieldCell.h"
#include "Contavel/AddBookClass/MainWindow/MRVListView.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowTree.h"
#include "Contavel/AddBookClass/MainWindow/MRVTreeView.h"
#include "platform/plist/PlistValue.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/StyledTextView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/toolbar/Toolbar.h"
#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

namespace platform::ui {
class UndoManager;
}

// The list columns by tag; 16 is taken out when the window loads.
inline constexpr int kMRVListColumnCount = 17;
inline constexpr char kMRVHiddenColumnsKey[] = "ListView_HiddenColumns";
inline constexpr char kMRVPreferencesDidChangeNotification[] = "PreferencesDidChangeNotification";

class MRVMainWindowController final : public platform::ui::WindowController,
                                      public MRVMainWindowControllerDelegate,
                                      public MRVAddressDocumentView,
                                      public MRVListViewDelegate,
                                      public MRVTreeViewDelegate,
                                      public MRVTableViewDelegate,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::OutlineViewDataSource,
                                      public platform::ui::OutlineViewDelegate,
                                      public platform::ui::ToolbarDelegate,
                                      public platform::ui::TextFieldDelegate {
public:
    using Pointer = MRVMainWindowControllerDelegate::Pointer;
    using Records = MRVMainWindowControllerDelegate::Records;

    // None without a document.
    static std::unique_ptr<MRVMainWindowController> init(MRVMainWindowControllerDelegate* document,
                                                         platform::ui::UndoManager* undoManager);
    ~MRVMainWindowController() override;

    // MRVAddressDocumentView: what the document tells its window.
    void rebuildRecordsInListViewWithScroll(bool scroll) override;
    void showRecordsInListView(const Records& records) override;
    void refreshListView() override;
    void updateDetailView(const Pointer& record) override;
    void removeMessageView() override;
    void selectAndScrollToRecords(const std::optional<Records>& records) override;
    void selectAndScrollToRecordsOnUndoRedo(const std::optional<Records>& records) override;
    void selectTypes(int mask) override;
    void selectTypesToGang(int mask) override;
    void selectCurrentTreeItem() override;
    void deviceDidChangeTreeView() override;

    // Commands of menus, pull-downs and the toolbar, by the sender's tag.
    void newRecordByTag(int tag);
    void newMyFaxRecordByTag(int tag);
    void newRecordByTree();
    void beDeviceFaxMemberByTag(int tag);
    void beDeviceEmailMemberByTag(int tag);
    void beMyFaxMemberByTag(int tag);
    void toggleColumnByTag(int tag);
    void sortByTag(int tag);
    void search();
    // The check mark goes to `checked`.
    bool validateMenuItem(std::string_view action, int tag, bool* checked = nullptr);

    // The device and PC-fax "New" submenus (of the list, tree and toolbar menus and the menu
    // bar's Tool menu): emptied, then filled with their items, each enabled by the window.
    void fillDeviceNewSubmenu(QMenu& menu);
    void fillMyFaxNewSubmenu(QMenu& menu);

    // Rebuilds the membership submenu from the selection.
    void populateBeMemberMenu();
    // Makes the records members of the group; false (alert shown, nothing changed) when the
    // group refuses the new member set.
    bool makeRecords_memberOf(const Records& records, const Pointer& group);

    int selectedMask() const;
    Pointer selectedRecord() const;
    Records selectedRecords() const;

    // The views, for the document's commands and for tests.
    MRVListView* listView() const { return listView_; }
    MRVTreeView* treeView() const { return treeView_; }
    platform::ui::TextField* searchField() const { return searchField_; }
    QLabel* statusField() const { return statusField_; }
    QWidget* messageView() const { return messageView_; }
    QLabel* messageField() const { return messageField_; }
    platform::ui::StyledTextView* detailView() const { return detailView_; }
    QAction* beMemberMenuItem() const { return beMemberMenuItem_; }
    QMenu* menuForListView() const { return menuForListView_; }
    QMenu* menuForTreeView() const { return menuForTreeView_; }
    platform::ui::Toolbar* toolbar() const { return toolbar_.get(); }
    bool isColumnInList(int tag) const;

    // MRVMainWindowControllerDelegate, passed on to the document.
    bool isDeviceDataShow() override;
    void setDeviceDataShowing(bool showing) override;
    Records& getRecordsInListView() override;
    Pointer getRecordInDetailView() override;
    void setCurrentRecordInDetailView(const Pointer& record) override;
    bool validatePasteRecords(int mask) override;
    void newAddressRecord_andType(const MRVRecordKind* recordClass, int mask) override;
    const MRVRecordKind* newRecordByTreeWithType(int mask) override;
    void pasteRecords(int mask) override;
    void editRecord(const Pointer& record) override;
    void removeRecordsInArray(const Records& records) override;
    Records sortedMembershipByNameOfAddress(const Pointer& record) override;
    Pointer recordOfClass_number(const MRVRecordKind& recordClass, std::int32_t number) override;
    void copyRecords_andBoardType(const Records& records,
                                  const std::optional<std::string>& boardType) override;
    Records recordsOfTypes(int mask) override;
    Records sortedRecordsOfClass(const MRVRecordKind& recordClass) override;
    void setDeviceDataDeleted(bool deleted) override;
    bool pasteRecordsFromArchive_drop_andType(std::span<const std::uint8_t> archive,
                                              std::int32_t drop, int mask) override;
    void setMyFaxDataDeleted(bool deleted) override;
    bool validatePasteRecordsPCFaxSelected() override;

    // The views' protocols.
    void editRecordListView() override;
    void deleteRecordListView() override;
    void copyRecordListView() override;
    void pasteRecordListView() override;
    bool validateCopyRecordsListView() override;
    bool validatePasteRecordsListView() override;
    bool validatePasteRecordsTreeView() override;
    void pasteRecordsTreeView() override;
    void tableView_willDisplayRow(MRVListView& tableView, std::int32_t row) override;
    // The delete confirmation's answer (OK is the first button).
    void deleteAlertDidEnd(platform::ui::ModalResponse code);

    // The list's data source and delegate.
    int numberOfRowsInTableView(platform::ui::TableView& table) override;
    std::string tableView_objectValueForTableColumn_row(platform::ui::TableView& table,
                                                        const platform::ui::TableColumn& column,
                                                        int row) override;
    void tableView_sortDescriptorsDidChange(
        platform::ui::TableView&, const std::vector<platform::ui::SortDescriptor>&) override;
    bool tableView_writeRowsWithIndexes_toPasteboard(platform::ui::TableView&,
                                                     const std::vector<int>& rows,
                                                     platform::ui::Pasteboard&) override;
    platform::ui::DragOperation tableView_validateDrop_proposedRow_proposedDropOperation(
        platform::ui::TableView&, const platform::ui::Pasteboard&, int row,
        platform::ui::DropPosition position) override;
    bool tableView_acceptDrop_row_dropOperation(platform::ui::TableView&,
                                                const platform::ui::Pasteboard&, int row,
                                                platform::ui::DropPosition position) override;
    void tableViewSelectionDidChange(platform::ui::TableView&) override;
    void tableView_willDisplayRow(platform::ui::TableView&, int row, QPainter& painter,
                                  const QRect& rect) override;
    bool tableView_drawCell(platform::ui::TableView&, const platform::ui::TableColumn& column,
                            int row, QPainter& painter, const QRect& rect, bool selected) override;

    // The tree's data source and delegate.
    int outlineView_numberOfChildrenOfItem(platform::ui::OutlineView&,
                                           platform::ui::OutlineItem item) override;
    platform::ui::OutlineItem outlineView_child_ofItem(platform::ui::OutlineView&, int index,
                                                       platform::ui::OutlineItem item) override;
    bool outlineView_isItemExpandable(platform::ui::OutlineView&,
                                      platform::ui::OutlineItem item) override;
    std::string outlineView_objectValueForTableColumn_byItem(
        platform::ui::OutlineView&, const platform::ui::TableColumn&,
        platform::ui::OutlineItem item) override;
    platform::ui::DragOperation outlineView_validateDrop_proposedItem_proposedChildIndex(
        platform::ui::OutlineView&, const platform::ui::Pasteboard&, platform::ui::OutlineItem,
        int childIndex) override;
    bool outlineView_acceptDrop_item_childIndex(platform::ui::OutlineView&,
                                                const platform::ui::Pasteboard&,
                                                platform::ui::OutlineItem, int childIndex) override;
    void outlineViewSelectionDidChange(platform::ui::OutlineView&) override;
    bool outlineView_drawCell(platform::ui::OutlineView&, const platform::ui::TableColumn&,
                              platform::ui::OutlineItem, QPainter&, const QRect&,
                              bool selected) override;

    // The toolbar.
    std::unique_ptr<platform::ui::ToolbarItem>
    toolbar_itemForItemIdentifier_willBeInsertedIntoToolbar(platform::ui::Toolbar&,
                                                            const std::string& identifier,
                                                            bool willBeInserted) override;
    std::vector<std::string> toolbarDefaultItemIdentifiers(platform::ui::Toolbar&) override;
    std::vector<std::string> toolbarAllowedItemIdentifiers(platform::ui::Toolbar&) override;
    void toolbarWillAddItem(platform::ui::Toolbar&, platform::ui::ToolbarItem& item) override;
    void toolbarDidRemoveItem(platform::ui::Toolbar&, platform::ui::ToolbarItem& item) override;
    void controlTextDidChange(platform::ui::TextField&) override;

protected:
    void windowDidLoad() override;

private:
    MRVMainWindowController(MRVMainWindowControllerDelegate& document,
                            platform::ui::UndoManager* undoManager);

    // Window load, step by step.
    void takeOutlets();
    void setUpToolbar();
    void setUpTree();
    void setUpList();
    void setUpColumns();
    void setUpDetailView();
    void setControlTitles();
    void setListMenuTitles();
    void setTreeMenuTitles();
    QMenu* toolbarMenuForm(int index);
    // A toolbar or menu action by its selector name, with the sender's tag.
    void performAction(const std::string& action, int tag);

    const platform::ui::TableColumn* columnByTag(int tag) const;
    void addColumnOfTag(int tag);
    void storeColumnVisibility() const;
    std::vector<std::string> searchKeys() const;
    std::string searchText() const;
    void applyTreeSelection();
    void selectRecords(const Records& records);
    void onPreferencesDidChange();
    Records draggedRecords(const platform::ui::Pasteboard& pasteboard) const;
    void memberByTag(int tag, const MRVRecordKind* groupClass);
    const MRVTreeItem* treeItemAtRow(int row) const;
    std::optional<platform::BundleImage> treeImageOf(const MRVTreeItem& item) const;
    void showMessageView();

    MRVMainWindowControllerDelegate* delegate_;
    platform::ui::UndoManager* undoManager_;
    platform::PlistValue toolbarDefs_;
    std::vector<MRVTreeItem> treeItems_;
    platform::ui::TextField* searchField_ = nullptr;
    QMenu* menuForTreeView_ = nullptr;
    QMenu* menuForListView_ = nullptr;
    QMenu* menuForToolbar_ = nullptr;
    QWidget* messageView_ = nullptr;
    QAction* beMemberMenuItem_ = nullptr;
    MRVTreeView* treeView_ = nullptr;
    QLabel* statusField_ = nullptr;
    platform::ui::PullDownButton* newMinePopUp_ = nullptr;
    platform::ui::PullDownButton* newDevicesPopUp_ = nullptr;
    QLabel* messageField_ = nullptr;
    MRVListView* listView_ = nullptr;
    platform::ui::StyledTextView* detailView_ = nullptr;
    // Columns of the layout by tag, whether in the list or detached.
    std::array<std::optional<platform::ui::TableColumn>, kMRVListColumnCount> columns_;
    std::unique_ptr<platform::ui::Toolbar> toolbar_;
    MRVIconTextFieldCell listIconCell_ = MRVIconTextFieldCell::fromLayout();
    MRVIconTextFieldCell treeIconCell_ = MRVIconTextFieldCell::fromLayout();
    // The row will-display found changed, for the row fill that follows it.
    int highlightedRow_ = -1;
    bool wholeSearchStrings_ = false;
};
