// Shows an array controller in a table: cells by column identifier (the row's valueForKey),
// the table's selection and the controller's kept alike in both directions.
#pragma once

#include <QPointer>

#include "platform/ui/views/ArrayController.h"
#include "platform/ui/views/TableView.h"

namespace platform::ui {

template <class T>
class ArrayTableBinding final : public TableViewDataSource, public TableViewDelegate {
public:
    // The table may go first (with its window); the binding then only stops observing.
    ArrayTableBinding(ArrayController<T>& rows, TableView& table) : rows_(rows), table_(&table) {
        table.setDataSource(this);
        table.setDelegate(this);
        table.setAllowsMultipleSelection(true);
        contentToken_ = rows_.addContentObserver([this] {
            if (table_) table_->reloadData();
        });
        selectionToken_ = rows_.addSelectionObserver([this] { showSelection(); });
        table.reloadData();
    }
    ~ArrayTableBinding() override {
        rows_.removeObserver(contentToken_);
        rows_.removeObserver(selectionToken_);
        if (table_) {
            table_->setDataSource(nullptr);
            table_->setDelegate(nullptr);
        }
    }
    ArrayTableBinding(const ArrayTableBinding&) = delete;
    ArrayTableBinding& operator=(const ArrayTableBinding&) = delete;

    int numberOfRowsInTableView(TableView&) override {
        return static_cast<int>(rows_.arrangedObjects().size());
    }
    std::string tableView_objectValueForTableColumn_row(TableView&, const TableColumn& column,
                                                        int row) override {
        return rows_.arrangedObjects()[static_cast<std::size_t>(row)]->valueForKey(
            column.identifier);
    }
    void tableViewSelectionDidChange(TableView&) override {
        if (showing_) return;
        rows_.setSelectionIndexes(table_->selectedRowIndexes());
    }

private:
    void showSelection() {
        if (!table_) return;
        showing_ = true;
        table_->selectRowIndexes_byExtendingSelection(rows_.selectionIndexes(), false);
        showing_ = false;
    }

    ArrayController<T>& rows_;
    QPointer<TableView> table_;
    int contentToken_ = 0;
    int selectionToken_ = 0;
    bool showing_ = false;
};

}  // namespace platform::ui
