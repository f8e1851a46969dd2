/*
 * Runs the main window from loading to release: a tree of record types, a list of records, a
 * detail text and a message view. The tree's selected row supplies a mask; a rebuild asks the
 * document for the records of that mask, filters them by the search text, sorts them and puts them
 * in a vector the document holds. The table callbacks read that vector and selected rows are
 * indexes into it, so vector and table must change together. The views exist only once
 * windowDidLoad has run, while notifications can arrive from construction on, which is why several
 * methods test a view for null.
 */
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"

#include <QMainWindow>
#include <QPainter>
#include <algorithm>

#include "Contavel/AddBookClass/MRVRecordKeyValue.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowLayout.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowRules.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "Logger/Logger.h"
#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/ui/undo/UndoManager.h"

using platform::ui::TableColumn;

namespace {

// 31 is 15 + 16, so it covers the my-fax bit as well as the four bits that selectTypesToGang
// treats as a whole.
constexpr int kMaskAll = 31;
constexpr int kMaskMyFax = 16;
constexpr char kConfigMyFaxFileNameKey[] = "ConfigMyFaxFileNameKey";

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

// A missing bundle and a missing file both give an empty result, so each caller needs its own
// fallback; the constructor uses an empty dictionary for the toolbar.
std::optional<platform::PlistValue> bundlePlist(const char* name) {
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::nullopt;
    const auto path = platform::pathForResource_ofType(*bundle, name, "plist");
    return path ? platform::PlistValue::readFile(*path) : std::nullopt;
}

}  // namespace

// A null document yields no controller, so past this point delegate_ can be used without a test.
// The layout is registered before the constructor runs, as the base class is given the window's
// name there.
std::unique_ptr<MRVMainWindowController> MRVMainWindowController::init(
    MRVMainWindowControllerDelegate* document, platform::ui::UndoManager* undoManager) {
    if (document == nullptr) return nullptr;
    mrvRegisterMainWindowLayout();
    return std::unique_ptr<MRVMainWindowController>(
        new MRVMainWindowController(*document, undoManager));
}

// Keeps plain pointers to the document and the undo manager and does not delete them, so both must
// outlive this object. The undo manager may be null; the document may not.
MRVMainWindowController::MRVMainWindowController(MRVMainWindowControllerDelegate& document,
                                                 platform::ui::UndoManager* undoManager)
    : WindowController("MainWindow"), delegate_(&document), undoManager_(undoManager) {
    // Both handlers capture this, so they must be removed in the destructor, or a later
    // notification would call into a dead object.
    auto& center = platform::notification::NotificationCenter::defaultCenter();
    center.addObserver(this, kMRVPreferencesDidChangeNotification,
                       [this](const auto&) { onPreferencesDidChange(); });
    center.addObserver(this, kPopulateBeMemberMenuNotification,
                       [this](const auto&) { populateBeMemberMenu(); });
    toolbarDefs_ = bundlePlist("Toolbar").value_or(platform::PlistValue::dictionary());
    // The tree is handed pointers to these items and their children, so the vector must not be
    // changed while the tree is showing them.
    treeItems_ = mrvTreeItemsFromPlist(bundlePlist("TreeView"));
}

// Cuts the ties by which others could still call this object: notifications, undo actions that
// captured it, and the two views that use it as data source and delegate. The views are tested
// because the window may not have been loaded.
MRVMainWindowController::~MRVMainWindowController() {
    platform::notification::NotificationCenter::defaultCenter().removeObserver(this);
    if (undoManager_ != nullptr) undoManager_->removeAllActionsWithTarget(this);
    if (listView_ != nullptr) {
        listView_->setDataSource(nullptr);
        listView_->setDelegate(nullptr);
    }
    if (treeView_ != nullptr) {
        treeView_->setDataSource(nullptr);
        treeView_->setDelegate(nullptr);
    }
    // A pull-down the toolbar never took is still ours.
    for (QWidget* popUp :
         {static_cast<QWidget*>(newDevicesPopUp_), static_cast<QWidget*>(newMinePopUp_)}) {
        // A parent means that some widget has adopted the button and will delete it, so deleting
        // it here as well would free it twice.
        if (popUp != nullptr && popUp->parent() == nullptr) delete popUp;
    }
}

// The order matters. The outlets come first because every later step uses them, and the columns
// must be set up before the sort descriptors are taken from them. The tree is selected last, since
// that fills the list.
void MRVMainWindowController::windowDidLoad() {
    takeOutlets();
    // "[*]" is where the title bar shows that the document has unsaved edits.
    window()->setWindowTitle(QString::fromStdString(mrvMessageText("AFX_IDS_APP_TITLE") + "[*]"));
    // Frees both pull-downs from the layout's widget tree before the toolbar is set up. Until
    // something adopts them, the destructor is responsible for deleting them.
    newDevicesPopUp_->setParent(nullptr);
    newMinePopUp_->setParent(nullptr);
    setUpToolbar();
    setUpTree();
    setUpList();
    setUpColumns();
    setUpDetailView();
    // Sorts by column 0, then 1, then 2. The prototypes are dereferenced unchecked, so these three
    // columns must exist and each must have one.
    listView_->setSortDescriptors({*columns_[0]->sortDescriptorPrototype,
                                   *columns_[1]->sortDescriptorPrototype,
                                   *columns_[2]->sortDescriptorPrototype});
    listView_->reloadData();
    setControlTitles();
    listView_->initListViewDelegate(this);
    listView_->initTableViewDelegate(this);
    treeView_->initTreeViewDelegate(this);
    treeView_->setMenues(menuForTreeView_);
    listView_->setMenu(menuForListView_);
    // Only now is the list ready for the first selection's rebuild.
    treeView_->expandItem_expandChildren(treeItems_.empty() ? nullptr : &treeItems_.front(), true);
    treeView_->selectRowIndexes_byExtendingSelection({0}, false);
    // Called directly so that the first list is built even if selecting row 0 brings no change
    // notice.
    applyTreeSelection();
}

// The strings must match the names in the window's layout. Elsewhere a null listView_ or treeView_
// is taken to mean that the window is not loaded yet.
void MRVMainWindowController::takeOutlets() {
    treeView_ = outlet<MRVTreeView>("treeView");
    listView_ = outlet<MRVListView>("listView");
    detailView_ = outlet<platform::ui::StyledTextView>("detailView");
    statusField_ = outlet<QLabel>("statusField");
    messageView_ = outlet<QWidget>("messageView");
    messageField_ = outlet<QLabel>("messageField");
    newDevicesPopUp_ = outlet<platform::ui::PullDownButton>("newDevicesPopUp");
    newMinePopUp_ = outlet<platform::ui::PullDownButton>("newMinePopUp");
    menuForListView_ = outlet<QMenu>("menuForListView");
    menuForTreeView_ = outlet<QMenu>("menuForTreeView");
    menuForToolbar_ = outlet<QMenu>("menuForToolbar");
    beMemberMenuItem_ = outlet<QAction>("beMemberMenuItem");
}

void MRVMainWindowController::setUpTree() {
    treeView_->setDataSource(this);
    treeView_->setDelegate(this);
    // Accepts the list's row numbers, so records can be dropped on a type in the tree.
    treeView_->registerForDraggedTypes({listViewIndexesPboardType()});
    treeView_->setDoubleAction([this](platform::ui::OutlineView&) { newRecordByTree(); });
    treeView_->addTableColumn({"label", "", 180, std::nullopt});
    treeIconCell_.setImageSize({32, 32});
    treeView_->setIconSize(QSize(32, 32));
    // Rows tall enough for the 32-point images the cell draws.
    treeView_->setStyleSheet("QTreeView::item { min-height: 36px; }");
    treeView_->setHeaderHidden(true);
    // Only stops the user from folding items; the expansion made by code in windowDidLoad still
    // works.
    treeView_->setItemsExpandable(false);
    treeView_->setRootIsDecorated(false);
}

void MRVMainWindowController::setUpList() {
    listView_->setDataSource(this);
    listView_->setDelegate(this);
    // The list accepts its own rows too, because dropping records on a group's row makes them
    // members of it.
    listView_->registerForDraggedTypes({listViewIndexesPboardType()});
    listView_->setDragEnabled(true);
    listView_->setFocusPolicy(Qt::StrongFocus);
    listView_->setAttribute(Qt::WA_MacShowFocusRect, false);
}

// The tag of a column is its index in columns_, and the menus and the stored settings use the same
// number, so reordering the columns would change what a stored setting refers to.
void MRVMainWindowController::setUpColumns() {
    const auto all = mrvMainWindowListColumns();
    for (int tag = 0; tag < kMRVListColumnCount; ++tag) columns_[tag] = all[tag];
    // The communicate column is never shown.
    columns_[16].reset();
    const bool restoreAll = defaults().objectForKey("ListView_MainWindow").has_value();
    // Despite the name of the key, a true entry means that the column is shown, which is how
    // storeColumnVisibility writes it. An array that is too short counts as false for the missing
    // tags.
    const auto hidden = defaults().arrayForKey(kMRVHiddenColumnsKey);
    for (int tag = 0; tag < 16; ++tag) {
        const bool layoutShows = mrvMainWindowLayoutShowsColumn(tag);
        bool stored = false;
        if (hidden && static_cast<std::size_t>(tag) < hidden->size()) {
            stored = (*hidden)[tag].asBoolean().value_or(false);
        }
        // Any one of the three is enough: a column the layout leaves out, say tag 9, is still
        // added if entry 9 is true or a list layout has been saved.
        if (layoutShows || restoreAll || stored) listView_->addTableColumn(*columns_[tag]);
    }
}

void MRVMainWindowController::setUpDetailView() {
    detailView_->setLineWrapMode(QTextEdit::NoWrap);
    detailView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateDetailView(nullptr);
}

// Returns a pointer into columns_, or null for a tag out of range or a column that was reset, such
// as 16. Both cases are logged as errors, so callers should not use it merely to probe.
const TableColumn* MRVMainWindowController::columnByTag(int tag) const {
    if (tag < 0 || tag >= kMRVListColumnCount || !columns_[tag]) {
        MRV_LOG_ERROR("columnByTag return invalid column value");
        return nullptr;
    }
    return &*columns_[tag];
}

bool MRVMainWindowController::isColumnInList(int tag) const {
    return tag >= 0 && tag < kMRVListColumnCount && columns_[tag] &&
           listView_->columnWithIdentifier(columns_[tag]->identifier) >= 0;
}

// The removal doubles as the test: it fails when the column is not in the list, and then the
// column is added. The new state is stored at once.
void MRVMainWindowController::toggleColumnByTag(int tag) {
    const TableColumn* column = columnByTag(tag);
    if (column == nullptr) return;
    if (!listView_->removeTableColumnWithIdentifier(column->identifier)) {
        listView_->addTableColumn(*column);
    }
    storeColumnVisibility();
}

// Writes 16 entries indexed by tag, with 0 to 5 true whatever the list shows. With column 8 as the
// only further one, entries 0 to 5 and 8 are true and the rest false.
void MRVMainWindowController::storeColumnVisibility() const {
    platform::PlistValue::Array shown;
    for (int tag = 0; tag < 16; ++tag) {
        shown.push_back(platform::PlistValue::boolean(tag <= 5 || isColumnInList(tag)));
    }
    defaults().setObject_forKey(platform::PlistValue::array(std::move(shown)),
                                kMRVHiddenColumnsKey);
    defaults().synchronize();
}

void MRVMainWindowController::sortByTag(int tag) {
    if (const TableColumn* column = columnByTag(tag)) listView_->tagSetSortedTableColumn(*column);
}

// The table holds the descriptors but does not order the records; the rebuild sorts them, so a new
// sort order shows only after it.
void MRVMainWindowController::tableView_sortDescriptorsDidChange(
    platform::ui::TableView&, const std::vector<platform::ui::SortDescriptor>&) {
    rebuildRecordsInListViewWithScroll(true);
}

// Returns whether the item is enabled and reports the check mark through checked, which may be
// null. It is cleared first, so the actions without a mark leave it false.
bool MRVMainWindowController::validateMenuItem(std::string_view action, int tag, bool* checked) {
    if (checked != nullptr) *checked = false;
    if (action == "toggleColumnByTag:" || action == "sortByTag:") {
        const TableColumn* column = columnByTag(tag);
        if (column == nullptr) return false;
        const bool inList = isColumnInList(tag);
        if (action == "toggleColumnByTag:") {
            if (checked != nullptr) *checked = inList;
            return true;
        }
        const TableColumn* sorted = listView_->tagSortedTableColumn();
        if (checked != nullptr) *checked = sorted && sorted->identifier == column->identifier;
        // A column that is not in the list can be switched on but not sorted by.
        return inList;
    }
    if (action == "newRecordByTag:") return delegate_->isDeviceDataShow();
    return true;
}

// Tree.

const MRVTreeItem* MRVMainWindowController::treeItemAtRow(int row) const {
    if (treeView_ == nullptr || row < 0 || row >= treeView_->numberOfRows()) return nullptr;
    return static_cast<const MRVTreeItem*>(treeView_->itemAtRow(row));
}

// 0 stands for no selection or a window not yet loaded. The result decides which records are
// listed and where new and pasted records go.
int MRVMainWindowController::selectedMask() const {
    const MRVTreeItem* item = treeItemAtRow(treeView_ ? treeView_->selectedRow() : -1);
    return item ? item->mask : 0;
}

// A null item stands for the root, whose children are the top-level items; the callback for a
// single child follows the same rule.
int MRVMainWindowController::outlineView_numberOfChildrenOfItem(platform::ui::OutlineView&,
                                                                platform::ui::OutlineItem item) {
    const auto* tree = static_cast<const MRVTreeItem*>(item);
    return static_cast<int>(tree ? tree->children.size() : treeItems_.size());
}

platform::ui::OutlineItem MRVMainWindowController::outlineView_child_ofItem(
    platform::ui::OutlineView&, int index, platform::ui::OutlineItem item) {
    const auto* tree = static_cast<const MRVTreeItem*>(item);
    const auto& children = tree ? tree->children : treeItems_;
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    // The tree keeps this address as the item's identity, and later callbacks cast it back to
    // MRVTreeItem, so nothing else may be returned here.
    return &children[static_cast<std::size_t>(index)];
}

bool MRVMainWindowController::outlineView_isItemExpandable(platform::ui::OutlineView&,
                                                           platform::ui::OutlineItem item) {
    const auto* tree = static_cast<const MRVTreeItem*>(item);
    return tree != nullptr && tree->hasChildren;
}

std::string MRVMainWindowController::outlineView_objectValueForTableColumn_byItem(
    platform::ui::OutlineView&, const TableColumn&, platform::ui::OutlineItem item) {
    const auto* tree = static_cast<const MRVTreeItem*>(item);
    return tree ? mrvTreeItemLabel(*tree) : std::string();
}

std::optional<platform::BundleImage> MRVMainWindowController::treeImageOf(
    const MRVTreeItem& item) const {
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::nullopt;
    // The picture depends on whether device data is shown, so the tree has to be drawn again when
    // that changes; deviceDidChangeTreeView does this.
    return platform::imageNamed(
        *bundle, delegate_->isDeviceDataShow() ? item.imageName : item.disableImageName);
}

void MRVMainWindowController::outlineViewSelectionDidChange(platform::ui::OutlineView&) {
    applyTreeSelection();
}

// Rebuilds the list, then decides afresh about the message, hiding it first so that none is left
// from the previous row. With device data off, mask 1 brings the message up, while 16 and 31 do
// not, as both include my-fax records.
void MRVMainWindowController::applyTreeSelection() {
    if (listView_ == nullptr) return;
    rebuildRecordsInListViewWithScroll(true);
    removeMessageView();
    const int mask = selectedMask();
    if (!delegate_->isDeviceDataShow() && mask != kMaskMyFax && mask != kMaskAll) {
        showMessageView();
    }
}

void MRVMainWindowController::showMessageView() {
    messageView_->show();
    // Raised above its sibling widgets, which could otherwise cover it.
    messageView_->raise();
}

void MRVMainWindowController::removeMessageView() {
    if (messageView_ != nullptr) messageView_->hide();
}

// Selects the first row whose mask is equal, not merely overlapping: asking for 15 does not stop
// at a row of 31. Without a match the selection is left alone.
void MRVMainWindowController::selectTypes(int mask) {
    if (treeView_ == nullptr) return;
    for (int row = 0; row < treeView_->numberOfRows(); ++row) {
        const MRVTreeItem* item = treeItemAtRow(row);
        if (item && item->mask == mask) {
            treeView_->selectRowIndexes_byExtendingSelection({row}, false);
            return;
        }
    }
}

// Moves the tree only if the selection does not cover the types already. For mask 2 a selection of
// 31 stays (31 & 2 is 2), while 16 gives way (16 & 2 is 0). For 15 an overlap is not enough: a
// selection of 1 moves to 15, and just 15 and 31 stay.
void MRVMainWindowController::selectTypesToGang(int mask) {
    const int selected = selectedMask();
    if (mask == 15) {
        if (selected != 15 && selected != kMaskAll) selectTypes(15);
    } else if ((selected & mask) == 0) {
        selectTypes(mask);
    }
}

void MRVMainWindowController::selectCurrentTreeItem() {
    const int row = treeView_->selectedRow();
    // A row of -1 means nothing is selected, and the first row is taken. The rebuild is explicit
    // because selecting the same row again need not bring a change notice.
    treeView_->selectRowIndexes_byExtendingSelection({row < 0 ? 0 : row}, false);
    rebuildRecordsInListViewWithScroll(true);
}

void MRVMainWindowController::deviceDidChangeTreeView() {
    treeView_->reloadData();
    applyTreeSelection();
}

void MRVMainWindowController::onPreferencesDidChange() {
    const auto method = defaults().integerForKey("ConnectPrinterKey");
    // Methods 0 and 1 show the device data; any other value hides it.
    delegate_->setDeviceDataShowing(method == 0 || method == 1);
    wholeSearchStrings_ = defaults().boolForKey("ToolbarSendsWholeSearchString");
}

// The list.

std::vector<std::string> MRVMainWindowController::searchKeys() const {
    std::vector<std::string> keys;
    for (const auto& column : listView_->tableColumns()) {
        if (column.identifier != "typeString" && column.identifier != "groupString") {
            keys.push_back(column.identifier);
        }
    }
    return keys;
}

std::string MRVMainWindowController::searchText() const {
    return searchField_ ? searchField_->stringValue() : std::string();
}

// The one path by which the list is refilled: records of the selected mask, then filter, then
// sort, then display. Filtering first leaves fewer records to sort.
void MRVMainWindowController::rebuildRecordsInListViewWithScroll(bool scroll) {
    Records records = delegate_->recordsOfTypes(selectedMask());
    records = mrvFilterRecords(records, searchKeys(), searchText());
    mrvSortRecords(records, listView_->sortDescriptors());
    showRecordsInListView(records);
    if (scroll) listView_->scrollSelectedRowsToVisible();
}

void MRVMainWindowController::showRecordsInListView(const Records& records) {
    Records& shown = delegate_->getRecordsInListView();
    // An unchanged list is not reloaded. The comparison covers which records there are and their
    // order, not their contents, so a record edited in place needs refreshListView to show its new
    // values.
    if (shown != records) {
        // Must be read before the vector is replaced, since the selected rows are indexes into the
        // old one. The records are then selected again wherever they now stand.
        const Records selected = selectedRecords();
        shown = records;
        listView_->reloadData();
        selectRecords(selected);
    }
    // Updated even if the list is unchanged, because the mask or the stored file name may differ.
    statusField_->setText(QString::fromStdString(mrvStatusLine(
        shown, selectedMask(), defaults().stringForKey(kConfigMyFaxFileNameKey).value_or(""))));
}

void MRVMainWindowController::refreshListView() { listView_->viewport()->update(); }

// Replaces the selection with the rows of these records. Those not in the list are skipped: with
// a, b and c shown, asking for c and x selects row 2 alone. An empty argument clears the
// selection.
void MRVMainWindowController::selectRecords(const Records& records) {
    const Records& shown = delegate_->getRecordsInListView();
    std::vector<int> rows;
    for (const auto& record : records) {
        const auto it = std::find(shown.begin(), shown.end(), record);
        if (it != shown.end()) rows.push_back(static_cast<int>(it - shown.begin()));
    }
    listView_->selectRowIndexes_byExtendingSelection(rows, false);
}

MRVMainWindowController::Pointer MRVMainWindowController::selectedRecord() const {
    const Records& shown = delegate_->getRecordsInListView();
    const int row = listView_->selectedRow();
    // The row can lie past the end for a moment, because the vector is replaced before the table
    // reloads.
    if (row < 0 || static_cast<std::size_t>(row) >= shown.size()) return nullptr;
    return shown[static_cast<std::size_t>(row)];
}

MRVMainWindowController::Records MRVMainWindowController::selectedRecords() const {
    const Records& shown = delegate_->getRecordsInListView();
    std::vector<std::int64_t> rows;
    for (const int row : listView_->selectedRowIndexes()) rows.push_back(row);
    // Gives the records in list order, whatever order the table reports the rows in.
    std::sort(rows.begin(), rows.end());
    return mrvRecordsAtRows(shown, rows);
}

int MRVMainWindowController::numberOfRowsInTableView(platform::ui::TableView&) {
    return static_cast<int>(delegate_->getRecordsInListView().size());
}

std::string MRVMainWindowController::tableView_objectValueForTableColumn_row(
    platform::ui::TableView&, const TableColumn& column, int row) {
    const Records& shown = delegate_->getRecordsInListView();
    if (row < 0 || static_cast<std::size_t>(row) >= shown.size()) return {};
    const auto& record = shown[static_cast<std::size_t>(row)];
    return record ? mrvRecordValueForKey(*record, column.identifier) : std::string();
}

// First half of the tint for changed records: it notes the row, and the overload with the painter
// fills it. It must therefore run before that one for the same row. The mark is cleared first so
// that an early return leaves no old row tinted; selected rows go untinted.
void MRVMainWindowController::tableView_willDisplayRow(MRVListView& tableView, std::int32_t row) {
    highlightedRow_ = -1;
    const Records& shown = delegate_->getRecordsInListView();
    if (row < 0 || static_cast<std::size_t>(row) >= shown.size()) return;
    const auto selected = tableView.selectedRowIndexes();
    if (std::find(selected.begin(), selected.end(), row) != selected.end()) return;
    const auto& record = shown[static_cast<std::size_t>(row)];
    if (record && record->changeCount() > 0) highlightedRow_ = row;
}

void MRVMainWindowController::tableView_willDisplayRow(platform::ui::TableView&, int row,
                                                       QPainter& painter, const QRect& rect) {
    if (row == highlightedRow_) painter.fillRect(rect, QColor::fromRgbF(1.0, 1.0, 0.5, 1.0));
}

// Draws just the two icon columns; false leaves the cell to the table.
bool MRVMainWindowController::tableView_drawCell(platform::ui::TableView&,
                                                 const TableColumn& column, int row,
                                                 QPainter& painter, const QRect& rect,
                                                 bool selected) {
    const bool isType = column.identifier == "typeString";
    if (!isType && column.identifier != "groupString") return false;
    const Records& shown = delegate_->getRecordsInListView();
    if (row < 0 || static_cast<std::size_t>(row) >= shown.size() ||
        !shown[static_cast<std::size_t>(row)]) {
        return false;
    }
    const auto& record = shown[static_cast<std::size_t>(row)];
    const auto icon = isType ? record->typeIcon() : record->groupIcon();
    // Works on a copy, so one record's icon does not stay behind in the shared cell.
    MRVIconTextFieldCell cell = listIconCell_;
    cell.setImage(icon ? std::make_shared<const QImage>(QString::fromStdString(icon->path))
                       : nullptr);
    // This cell is drawn entirely here, so the selection background has to be filled before the
    // icon goes on top.
    if (selected) painter.fillRect(rect, listView_->palette().highlight());
    cell.drawInteriorWithFrame(painter, rect, std::string(), listView_->palette().text().color());
    return true;
}

bool MRVMainWindowController::outlineView_drawCell(platform::ui::OutlineView&, const TableColumn&,
                                                   platform::ui::OutlineItem item,
                                                   QPainter& painter, const QRect& rect,
                                                   bool selected) {
    const auto* tree = static_cast<const MRVTreeItem*>(item);
    if (tree == nullptr) return false;
    const auto image = treeImageOf(*tree);
    // Set on each call, to null if need be, because the cell is shared by all rows and would
    // otherwise show the previous row's picture.
    treeIconCell_.setImage(
        image ? std::make_shared<const QImage>(QString::fromStdString(image->path)) : nullptr);
    const QPalette& palette = treeView_->palette();
    if (selected) painter.fillRect(rect, palette.highlight());
    treeIconCell_.drawInteriorWithFrame(
        painter, rect, mrvTreeItemLabel(*tree),
        selected ? palette.highlightedText().color() : palette.text().color());
    return true;
}

void MRVMainWindowController::tableViewSelectionDidChange(platform::ui::TableView&) {
    const auto rows = listView_->selectedRowIndexes();
    // Details are shown for exactly one selected record; none or several give null and so an empty
    // view. The comparison below avoids building the same text again.
    const Pointer record = rows.size() == 1 ? selectedRecord() : nullptr;
    if (record != delegate_->getRecordInDetailView()) {
        setCurrentRecordInDetailView(record);
        updateDetailView(record);
    }
}

// With a record, its text includes the groups it belongs to, which the document supplies sorted by
// name. With null, a single blank replaces the old text.
void MRVMainWindowController::updateDetailView(const Pointer& record) {
    platform::text::StyledText text;
    if (record) {
        record->createDetailTextOfRecord_withMembershipByName(
            &text, delegate_->sortedMembershipByNameOfAddress(record));
    } else {
        text.append(" ");
    }
    detailView_->setStyledText(text);
}

// Selection and undo.

void MRVMainWindowController::selectAndScrollToRecords(const std::optional<Records>& records) {
    // No value means leave everything alone, whereas an empty list of records is a real request
    // and clears the selection.
    if (!records) return;
    // Registers the same step again before carrying it out, so that an undo which runs this leaves
    // a matching step for redo.
    selectAndScrollToRecordsOnUndoRedo(records);
    selectRecords(*records);
    listView_->scrollSelectedRowsToVisible();
}

void MRVMainWindowController::selectAndScrollToRecordsOnUndoRedo(
    const std::optional<Records>& records) {
    if (!records || undoManager_ == nullptr) return;
    // The action keeps its own copy of the list of records, so it does not depend on the caller's.
    // It also captures this, which is why the destructor removes all actions with this target.
    undoManager_->registerUndoWithTarget(
        this, [this, kept = *records] { selectAndScrollToRecords(kept); });
}
