// A table over QTableView driven by a data source and a delegate: values by column identifier,
// columns added, removed and moved by identifier, sort descriptors from header clicks, multiple
// selection kept over reloads, a double action, per-row will-display and custom cell painting,
// context menus, drags and drops of private types, and Return, Enter and Delete hooks.
#pragma once

#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/views/TableColumn.h"

class QMenu;

namespace platform::ui {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInTableView(TableView& table) = 0;
    // Only asked for rows in range.
    virtual std::string tableView_objectValueForTableColumn_row(TableView& table,
                                                                const TableColumn& column,
                                                                int row) = 0;
    virtual void tableView_sortDescriptorsDidChange(TableView&,
                                                    const std::vector<SortDescriptor>&) {}
    // Starting a drag: false refuses it.
    virtual bool tableView_writeRowsWithIndexes_toPasteboard(TableView&, const std::vector<int>&,
                                                             Pasteboard&) {
        return false;
    }
    // Only asked with On and a row in range, or Above and a row up to the row count.
    virtual DragOperation tableView_validateDrop_proposedRow_proposedDropOperation(
        TableView&, const Pasteboard&, int, DropPosition) {
        return DragOperation::None;
    }
    virtual bool tableView_acceptDrop_row_dropOperation(TableView&, const Pasteboard&, int,
                                                        DropPosition) {
        return false;
    }
};

enum class TableKey { Return, Enter, Delete };
// The table key of a key press; none for other keys.
std::optional<TableKey> tableKeyOf(const QKeyEvent& event);

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableViewSelectionDidChange(TableView&) {}
    // Before the cells of a row are drawn; may fill the row's rectangle.
    virtual void tableView_willDisplayRow(TableView&, int, QPainter&, const QRect&) {}
    // True when the delegate drew the cell itself.
    virtual bool tableView_drawCell(TableView&, const TableColumn&, int, QPainter&, const QRect&,
                                    bool) {
        return false;
    }
    // Shown on a right click; the clicked row is selected first. Not owned.
    virtual QMenu* menuForTableView_row(TableView&, int) { return nullptr; }
    // True when handled.
    virtual bool tableView_keyDown(TableView&, TableKey) { return false; }
};

class TableView : public QTableView {
public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    // Not owned.
    void setDataSource(TableViewDataSource* source) { dataSource_ = source; }
    void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }
    TableViewDataSource* dataSource() const { return dataSource_; }
    TableViewDelegate* delegate() const { return delegate_; }

    void addTableColumn(TableColumn column);
    // False when no column has the identifier.
    bool removeTableColumnWithIdentifier(const std::string& identifier);
    bool moveColumn_toColumn(int from, int to);
    // -1 when no column has the identifier.
    int columnWithIdentifier(const std::string& identifier) const;
    const std::vector<TableColumn>& tableColumns() const { return columns_; }

    const std::vector<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::vector<SortDescriptor> descriptors);
    // As a click on the column's header.
    void clickHeaderOfColumn(int column);

    // Asks the data source again; the selected rows that still exist stay selected.
    void reloadData();
    std::vector<int> selectedRowIndexes() const;
    int selectedRow() const;
    void selectRowIndexes_byExtendingSelection(const std::vector<int>& rows, bool extend);
    void setAllowsMultipleSelection(bool allows);

    void setDoubleAction(std::function<void(TableView&)> action) {
        doubleAction_ = std::move(action);
    }
    int clickedRow() const { return clickedRow_; }

    // The pasteboard types drops may carry.
    void registerForDraggedTypes(std::vector<std::string> types);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Before the cells of a row are drawn, ahead of the delegate's will-display.
    virtual void willDrawRow(int row) { (void)row; }

private:
    class Model;
    friend class Model;
    bool beforeCell(QPainter& painter, const QModelIndex& index);
    bool drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    // Resets the model around `change`; the selected rows that still exist stay selected.
    void resetKeepingSelection(const std::function<void()>& change);

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    std::vector<TableColumn> columns_;
    std::vector<SortDescriptor> sortDescriptors_;
    std::vector<std::string> draggedTypes_;
    std::function<void(TableView&)> doubleAction_;
    int clickedRow_ = -1;
    std::unique_ptr<Model> model_;
    std::unique_ptr<QStyledItemDelegate> painter_;
};

}  // namespace platform::ui
