// Sample rows and items the gallery's table and outline show.
#pragma once

#include <QPainter>
#include <string>
#include <vector>

#include "platform/ui/views/OutlineView.h"
#include "platform/ui/views/TableView.h"

namespace gallery {

// Serves as both data source and delegate of one table. The table is given plain pointers to it,
// so it must outlive the table.
class SampleRecords final : public platform::ui::TableViewDataSource,
                            public platform::ui::TableViewDelegate {
public:
    int numberOfRowsInTableView(platform::ui::TableView&) override;
    std::string tableView_objectValueForTableColumn_row(platform::ui::TableView&,
                                                        const platform::ui::TableColumn& column,
                                                        int row) override;
    // Sorts the records in place and has the table reload. The descriptors passed in are ignored
    // in favour of those the table holds.
    void tableView_sortDescriptorsDidChange(
        platform::ui::TableView& table, const std::vector<platform::ui::SortDescriptor>&) override;
    // A changed record stands out in pale yellow.
    void tableView_willDisplayRow(platform::ui::TableView&, int row, QPainter& painter,
                                  const QRect& rect) override;

private:
    // The text fields are shown as they are; changed only decides the row's background.
    struct Record {
        std::string number, name, fax;
        bool changed;
    };
    // Numbers and names rise together, so sorting up by either gives the same rows. Only 002 is
    // marked as changed, which shows one tinted row among plain ones.
    std::vector<Record> records_{{"001", "Annette Berger", "0311 555 0101", false},
                                 {"002", "Bruno Castell", "0311 555 0102", true},
                                 {"003", "Carla Dorn", "0311 555 0103", false},
                                 {"004", "Dieter Ernst", "0311 555 0104", false}};
};

// A fixed tree whose nodes are their own outline items. It must outlive the outline that shows it.
class SampleTree final : public platform::ui::OutlineViewDataSource {
public:
    // A node owns its children by value, so adding to a child vector could move nodes and leave
    // the outline with dangling items.
    struct Node {
        std::string name;
        std::vector<Node> children;
    };
    int outlineView_numberOfChildrenOfItem(platform::ui::OutlineView&,
                                           platform::ui::OutlineItem item) override;
    platform::ui::OutlineItem outlineView_child_ofItem(platform::ui::OutlineView&, int index,
                                                       platform::ui::OutlineItem item) override;
    // A node is expandable exactly when it has children: "Device" is, "PC-Fax" is not.
    bool outlineView_isItemExpandable(platform::ui::OutlineView&,
                                      platform::ui::OutlineItem item) override;
    std::string outlineView_objectValueForTableColumn_byItem(
        platform::ui::OutlineView&, const platform::ui::TableColumn&,
        platform::ui::OutlineItem item) override;
    // The one visible top item, at the same address the outline gets as child 0 of the null item,
    // so it can be passed to the outline as an item.
    const Node& top() const { return root_.children.front(); }

private:
    const Node& node(platform::ui::OutlineItem item) const;
    // The nameless root is never shown itself; it holds "All Addresses", under which come "Device"
    // with three kinds and "PC-Fax" with none.
    Node root_{"",
               {{"All Addresses",
                 {{"Device", {{"Fax", {}}, {"E-mail", {}}, {"Servers", {}}}}, {"PC-Fax", {}}}}}};
};

}  // namespace gallery
