// An outline over QTreeView driven by a data source of opaque items (nullptr is the root) and a
// delegate: values by column identifier, expansion, selection kept over reloads, a double
// action, custom cell painting, context menus, drops onto an item or between its children, and
// Return, Enter and Delete hooks.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/views/TableColumn.h"
#include "platform/ui/views/TableView.h"

namespace platform::ui {

class OutlineView;
using OutlineItem = const void*;

class OutlineViewDataSource {
public:
    virtual ~OutlineViewDataSource() = default;
    virtual int outlineView_numberOfChildrenOfItem(OutlineView&, OutlineItem item) = 0;
    // Only asked for an index below the number of children.
    virtual OutlineItem outlineView_child_ofItem(OutlineView&, int index, OutlineItem item) = 0;
    virtual bool outlineView_isItemExpandable(OutlineView&, OutlineItem item) = 0;
    virtual std::string outlineView_objectValueForTableColumn_byItem(OutlineView&,
                                                                     const TableColumn& column,
                                                                     OutlineItem item) = 0;
    // A drop onto `item` has child index -1; between its children, the index it would take
    // (up to its number of children).
    virtual DragOperation outlineView_validateDrop_proposedItem_proposedChildIndex(
        OutlineView&, const Pasteboard&, OutlineItem, int) {
        return DragOperation::None;
    }
    virtual bool outlineView_acceptDrop_item_childIndex(OutlineView&, const Pasteboard&,
                                                        OutlineItem, int) {
        return false;
    }
};

class OutlineViewDelegate {
public:
    virtual ~OutlineViewDelegate() = default;
    virtual void outlineViewSelectionDidChange(OutlineView&) {}
    virtual bool outlineView_drawCell(OutlineView&, const TableColumn&, OutlineItem, QPainter&,
                                      const QRect&, bool) {
        return false;
    }
    virtual QMenu* menuForOutlineView_item(OutlineView&, OutlineItem) { return nullptr; }
    virtual bool outlineView_keyDown(OutlineView&, TableKey) { return false; }
};

class OutlineView : public QTreeView {
public:
    explicit OutlineView(QWidget* parent = nullptr);
    ~OutlineView() override;

    void setDataSource(OutlineViewDataSource* source) { dataSource_ = source; }
    void setDelegate(OutlineViewDelegate* delegate) { delegate_ = delegate; }

    void addTableColumn(TableColumn column);
    const std::vector<TableColumn>& tableColumns() const { return columns_; }

    // Asks the data source again; expanded and selected items that still exist stay so.
    void reloadData();
    void expandItem_expandChildren(OutlineItem item, bool children);
    void collapseItem(OutlineItem item);
    bool isItemExpanded(OutlineItem item) const;
    // Rows count the shown items from the top.
    int numberOfRows() const;
    OutlineItem itemAtRow(int row) const;
    int rowForItem(OutlineItem item) const;
    int selectedRow() const;
    OutlineItem selectedItem() const;
    void selectRowIndexes_byExtendingSelection(const std::vector<int>& rows, bool extend);

    void setDoubleAction(std::function<void(OutlineView&)> action) {
        doubleAction_ = std::move(action);
    }
    OutlineItem clickedItem() const { return clickedItem_; }
    void registerForDraggedTypes(std::vector<std::string> types);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Model;
    friend class Model;
    QModelIndex indexOfItem(OutlineItem item) const;

    OutlineViewDataSource* dataSource_ = nullptr;
    OutlineViewDelegate* delegate_ = nullptr;
    std::vector<TableColumn> columns_;
    std::vector<std::string> draggedTypes_;
    std::function<void(OutlineView&)> doubleAction_;
    OutlineItem clickedItem_ = nullptr;
    std::unique_ptr<Model> model_;
    std::unique_ptr<QStyledItemDelegate> painter_;
};

}  // namespace platform::ui
