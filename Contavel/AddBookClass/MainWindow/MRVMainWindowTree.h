// The source tree's items as the "TreeView" resource defines them: label key, mask, images
// and children.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/plist/PlistValue.h"

struct MRVTreeItem {
    std::string labelKey;
    int mask = 0;
    std::string imageName;
    std::string disableImageName;
    bool hasChildren = false;
    std::vector<MRVTreeItem> children;
};

// The top-level items of the definition; none for anything but an array. Entries that are not
// dictionaries are skipped.
std::vector<MRVTreeItem> mrvTreeItemsFromPlist(const std::optional<platform::PlistValue>& value);

// The tree label: the localised label key, and the connection name in parentheses after the
// device item's label.
std::string mrvTreeItemLabel(const MRVTreeItem& item);
