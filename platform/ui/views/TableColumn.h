// Columns of tables and outlines, found by identifier, and the sort descriptors header clicks
// make.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

struct SortDescriptor {
    std::string key;
    bool ascending = true;
    bool operator==(const SortDescriptor&) const = default;
};

// A header click on a column with a prototype: the column's key becomes the first descriptor,
// reversed when it already was first; other descriptors of the key are dropped.
std::vector<SortDescriptor> sortDescriptorsAfterClick(const std::vector<SortDescriptor>& current,
                                                      const SortDescriptor& prototype);

struct TableColumn {
    std::string identifier;
    std::string title;
    int width = 100;
    std::optional<SortDescriptor> sortDescriptorPrototype;
};

// Where a proposed drop lands: onto a row or item, or between rows (above the row).
enum class DropPosition { On, Above };
enum class DragOperation { None, Copy, Move, Link };

}  // namespace platform::ui
