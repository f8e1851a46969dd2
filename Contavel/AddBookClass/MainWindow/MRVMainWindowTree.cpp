/*
 * Reads the source tree's items from a property list and works out the labels they show.
 * mrvTreeItemsFromPlist and itemFrom call each other, so nested "Children" arrays become nested
 * items at any depth. Labels are not stored: mrvTreeItemLabel reads the connection settings at
 * each call, so a label has to be asked for again after they change.
 */
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowTree.h"

#include "Contavel/Common/MRVEditorUI.h"
#include "platform/defaults/UserDefaults.h"

namespace {

std::string textIn(const platform::PlistValue& entry, std::string_view key) {
    const auto* value = entry.find(key);
    return value && value->asString() ? *value->asString() : std::string();
}

MRVTreeItem itemFrom(const platform::PlistValue& entry) {
    MRVTreeItem item;
    item.labelKey = textIn(entry, "LabelKey");
    if (const auto* mask = entry.find("Mask"))
        item.mask = static_cast<int>(mask->asInteger().value_or(0));
    item.imageName = textIn(entry, "ImageName");
    item.disableImageName = textIn(entry, "DisableImageName");
    if (const auto* children = entry.find("Children")) {
        // Set by the presence of the key alone, so an empty "Children" array still marks the item
        // as a parent.
        item.hasChildren = true;
        item.children = mrvTreeItemsFromPlist(*children);
    }
    return item;
}

std::string connectionName() {
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    switch (defaults.integerForKey("ConnectPrinterKey")) {
        case 0:
            return mrvMessageText("IDADDRESSBOOK_CONNECTION_USB");
        case 1:
            return defaults.stringForKey("Address").value_or("");
        case 2:
            return mrvMessageText("IDADDRESSBOOK_CONNECTION_OFFLINE");
        default:
            return {};
    }
}

}  // namespace

std::vector<MRVTreeItem> mrvTreeItemsFromPlist(const std::optional<platform::PlistValue>& value) {
    std::vector<MRVTreeItem> items;
    const auto* array = value ? value->asArray() : nullptr;
    if (array == nullptr) return items;
    for (const auto& entry : *array) {
        if (entry.asDictionary()) items.push_back(itemFrom(entry));
    }
    return items;
}

std::string mrvTreeItemLabel(const MRVTreeItem& item) {
    std::string label = mrvMessageText(item.labelKey);
    // The device item is recognised by its localised text, not its key. An empty connection name,
    // as for an unset address, adds no parentheses.
    if (label == mrvMessageText("IDS_TREEITEM_DEVICE")) {
        const std::string name = connectionName();
        if (!name.empty()) label += "(" + name + ")";
    }
    return label;
}
