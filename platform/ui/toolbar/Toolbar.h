// A window's toolbar made from item identifiers through a delegate: each item has a label, an
// image and an action, or a view of its own (a search field, a pull-down). Default and allowed
// sets, show and hide, a plain customise dialog, and the configuration kept in the user
// defaults when autosaved.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/UserDefaults.h"

class QAction;
class QToolBar;

namespace platform::ui {

class ToolbarItem {
public:
    explicit ToolbarItem(std::string identifier) : identifier_(std::move(identifier)) {}

    const std::string& itemIdentifier() const { return identifier_; }
    std::string label;
    std::string paletteLabel;
    std::string toolTip;
    // A file (an image found by name in a bundle); empty for none.
    std::string imagePath;
    int tag = 0;
    std::function<void(ToolbarItem&)> action;
    // Owned by the toolbar once the item is inserted; shown in place of the button.
    QWidget* view = nullptr;
    std::optional<QSize> minSize;
    std::optional<QSize> maxSize;

private:
    std::string identifier_;
};

class Toolbar;

class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    // None: the identifier makes no item.
    virtual std::unique_ptr<ToolbarItem> toolbar_itemForItemIdentifier_willBeInsertedIntoToolbar(
        Toolbar&, const std::string& identifier, bool willBeInserted) = 0;
    virtual std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) = 0;
    virtual std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) = 0;
    virtual void toolbarWillAddItem(Toolbar&, ToolbarItem&) {}
    virtual void toolbarDidRemoveItem(Toolbar&, ToolbarItem&) {}
};

class Toolbar {
public:
    // Spacing items any toolbar knows.
    static inline const std::string kFlexibleSpaceItemIdentifier = "NSToolbarFlexibleSpaceItem";
    static inline const std::string kSeparatorItemIdentifier = "NSToolbarSeparatorItem";

    Toolbar(std::string identifier, QMainWindow& window);
    ~Toolbar();
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    const std::string& identifier() const { return identifier_; }
    // Not owned. Setting it fills the toolbar: from the saved configuration when autosaved and
    // one exists, else with the default items.
    void setDelegate(ToolbarDelegate* delegate);
    void setAllowsUserCustomization(bool allows) { allowsCustomization_ = allows; }
    bool allowsUserCustomization() const { return allowsCustomization_; }
    // Kept under "Toolbar Configuration <identifier>" as an array of identifiers.
    void setAutosavesConfiguration(
        bool autosaves,
        defaults::UserDefaults& store = defaults::UserDefaults::standardUserDefaults()) {
        autosaves_ = autosaves;
        store_ = &store;
    }
    void setIconsOnly(bool iconsOnly);

    bool isVisible() const;
    void setVisible(bool visible);

    std::vector<std::string> itemIdentifiers() const;
    ToolbarItem* itemWithIdentifier(const std::string& identifier) const;
    // False when the delegate makes no item for the identifier or the index is out of range.
    bool insertItemWithItemIdentifier_atIndex(const std::string& identifier, int index);
    bool removeItemAtIndex(int index);
    // Replaces the items; identifiers outside the allowed set are skipped.
    void setItemIdentifiers(const std::vector<std::string>& identifiers);

    // The customise dialog: the allowed items as check boxes; OK applies the choice.
    void runCustomizationPalette();

    QToolBar& qToolBar() { return *bar_; }

private:
    struct Entry;
    std::string configurationKey() const;
    void saveConfiguration() const;
    void clear();

    std::string identifier_;
    QMainWindow& window_;
    QToolBar* bar_;
    ToolbarDelegate* delegate_ = nullptr;
    bool allowsCustomization_ = false;
    bool autosaves_ = false;
    defaults::UserDefaults* store_ = nullptr;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace platform::ui
