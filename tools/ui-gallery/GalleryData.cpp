/*
 * Answers the table's and the outline's questions from sample data held in memory. The table asks
 * by row number, and a sort reorders the records themselves, so row numbers mean the new order
 * afterwards. The outline asks by item, an opaque pointer to a node inside the tree, which the
 * methods turn back into a node.
 */
#include "GalleryData.h"

#include <algorithm>

namespace gallery {

using namespace platform::ui;

int SampleRecords::numberOfRowsInTableView(TableView&) { return static_cast<int>(records_.size()); }

std::string SampleRecords::tableView_objectValueForTableColumn_row(TableView&,
                                                                   const TableColumn& column,
                                                                   int row) {
    const Record& r = records_[static_cast<std::size_t>(row)];
    if (column.identifier == "numberString") return r.number;
    if (column.identifier == "faxNumber") return r.fax;
    // Any other column identifier shows the name.
    return r.name;
}

void SampleRecords::tableView_sortDescriptorsDidChange(TableView& table,
                                                       const std::vector<SortDescriptor>&) {
    // Only the first of the table's descriptors counts, and there must be at least one. A key
    // other than "name" sorts by number.
    const SortDescriptor first = table.sortDescriptors().front();
    std::stable_sort(records_.begin(), records_.end(), [&](const Record& a, const Record& b) {
        // Numbers compare as text, which suits the sample's equal-width values: "002" comes before
        // "010", but "10" would come before "2".
        const std::string& x = first.key == "name" ? a.name : a.number;
        const std::string& y = first.key == "name" ? b.name : b.number;
        // Descending swaps the operands instead of negating, so equal records still compare as
        // equal and keep their order.
        return first.ascending ? x < y : y < x;
    });
    table.reloadData();
}

void SampleRecords::tableView_willDisplayRow(TableView& table, int row, QPainter& painter,
                                             const QRect& rect) {
    const auto selected = table.selectedRowIndexes();
    // A selected row is left unpainted, so the yellow does not cover the selection.
    if (records_[static_cast<std::size_t>(row)].changed &&
        std::find(selected.begin(), selected.end(), row) == selected.end()) {
        painter.fillRect(rect, QColor::fromRgbF(1.0, 1.0, 0.5, 1.0));
    }
}

const SampleTree::Node& SampleTree::node(OutlineItem item) const {
    // A null item stands for the invisible root, whose children are the top level.
    return item == nullptr ? root_ : *static_cast<const Node*>(item);
}

int SampleTree::outlineView_numberOfChildrenOfItem(OutlineView&, OutlineItem item) {
    return static_cast<int>(node(item).children.size());
}

OutlineItem SampleTree::outlineView_child_ofItem(OutlineView&, int index, OutlineItem item) {
    // The element's address serves as the item, so it holds only while the tree lives and its
    // child vectors stay unchanged.
    return &node(item).children[static_cast<std::size_t>(index)];
}

bool SampleTree::outlineView_isItemExpandable(OutlineView&, OutlineItem item) {
    return !node(item).children.empty();
}

std::string SampleTree::outlineView_objectValueForTableColumn_byItem(OutlineView&,
                                                                     const TableColumn&,
                                                                     OutlineItem item) {
    return node(item).name;
}

}  // namespace gallery
