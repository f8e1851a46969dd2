/*
 * Drives an outline through a small in-memory tree in which the address of a node is its item and
 * nullptr is the root. The test first expands the tree and checks how items map to row numbers,
 * then reloads to see that selection and expansion survive. Finally it hands pasteboard data
 * straight to the outline's model, as a real drag would, and compares the drops that reached the
 * data source with the two that were valid.
 */
#include "platform/ui/views/OutlineView.h"

#include <gtest/gtest.h>

#include "platform/ui/clipboard/PasteboardMime.h"

namespace {

using namespace platform::ui;

struct Node {
    std::string name;
    std::vector<Node> children;
};

struct Tree final : OutlineViewDataSource {
    // Fully expanded, the rows are 0 All, 1 Device, 2 Fax, 3 E-mail and 4 PC-Fax. Items point into
    // these vectors, so the tree must not be resized while an outline holds them.
    Node root{"", {{"All", {{"Device", {{"Fax", {}}, {"E-mail", {}}}}, {"PC-Fax", {}}}}}};
    struct Drop {
        OutlineItem item;
        int childIndex;
        bool operator==(const Drop&) const = default;
    };
    std::vector<Drop> accepted;

    const Node& node(OutlineItem item) const {
        return item == nullptr ? root : *static_cast<const Node*>(item);
    }
    int outlineView_numberOfChildrenOfItem(OutlineView&, OutlineItem item) override {
        return static_cast<int>(node(item).children.size());
    }
    OutlineItem outlineView_child_ofItem(OutlineView&, int index, OutlineItem item) override {
        return &node(item).children[static_cast<std::size_t>(index)];
    }
    bool outlineView_isItemExpandable(OutlineView&, OutlineItem item) override {
        return !node(item).children.empty();
    }
    std::string outlineView_objectValueForTableColumn_byItem(OutlineView&, const TableColumn&,
                                                             OutlineItem item) override {
        return node(item).name;
    }
    DragOperation outlineView_validateDrop_proposedItem_proposedChildIndex(OutlineView&,
                                                                           const Pasteboard&,
                                                                           OutlineItem,
                                                                           int) override {
        return DragOperation::Copy;
    }
    bool outlineView_acceptDrop_item_childIndex(OutlineView&, const Pasteboard&, OutlineItem item,
                                                int childIndex) override {
        // Only drops that passed the model's own checks get here, so the list also shows which
        // ones were refused.
        accepted.push_back({item, childIndex});
        return true;
    }
};

TEST(OutlineViewTest, ExpandsSelectsAndTakesDropsOntoItemsAndBetweenChildren) {
    Tree tree;
    OutlineView outline;
    outline.setDataSource(&tree);
    outline.addTableColumn({"name", "Name", 150, std::nullopt});
    outline.registerForDraggedTypes({"test.Pboard.Rows"});
    // The root is not a row itself, so the collapsed outline shows just its single child.
    EXPECT_EQ(outline.numberOfRows(), 1);
    const Node& all = tree.root.children[0];
    outline.expandItem_expandChildren(&all, true);
    EXPECT_EQ(outline.numberOfRows(), 5);
    EXPECT_EQ(outline.itemAtRow(2), &all.children[0].children[0]);
    EXPECT_EQ(outline.rowForItem(&all.children[1]), 4);
    // Five rows end at index 4, so row 5 has no item.
    EXPECT_EQ(outline.itemAtRow(5), nullptr);

    outline.selectRowIndexes_byExtendingSelection({4}, false);
    outline.reloadData();
    EXPECT_EQ(outline.selectedItem(), &all.children[1]);
    EXPECT_TRUE(outline.isItemExpanded(&all));

    Pasteboard drag;
    drag.declareTypes_owner({"test.Pboard.Rows"}, nullptr);
    drag.setData_forType({1, 2}, "test.Pboard.Rows");
    auto mime = mimeDataFromPasteboard(drag);
    auto* model = outline.model();
    // The inner call finds All under the invisible root, the outer one its first child, Device.
    const QModelIndex device = model->index(0, 0, model->index(0, 0, {}));
    EXPECT_TRUE(model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, device));
    // Row -1 with a valid parent means onto the item. Device has two children, so 2 appends after
    // the last one and 3 lies beyond the end.
    EXPECT_TRUE(model->dropMimeData(mime.get(), Qt::CopyAction, 2, 0, device));
    EXPECT_FALSE(model->dropMimeData(mime.get(), Qt::CopyAction, 3, 0, device));
    QMimeData foreign;
    foreign.setText("x");
    // Plain text carries none of the registered types, so the drop is refused although its target
    // is the valid one used above.
    EXPECT_FALSE(model->dropMimeData(&foreign, Qt::CopyAction, -1, -1, device));
    EXPECT_EQ(tree.accepted,
              (std::vector<Tree::Drop>{{&all.children[0], -1}, {&all.children[0], 2}}));
}

}  // namespace
