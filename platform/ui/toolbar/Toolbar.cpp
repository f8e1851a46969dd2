/*
 * Fills a QToolBar from a list of item identifiers, asking the delegate for the items and for the
 * set it allows. The entries and the bar's actions are kept in the same order, so an index means
 * the same place in both. The delegate's defaults, a saved list and the customise dialog all end
 * in setItemIdentifiers, which clears the bar and inserts item by item. Every insertion or removal
 * tries to save, so bulk changes switch autosaving off while they run. Autosaving has to be set up
 * before the delegate, because the saved list is read only when the delegate is set.
 */
#include "platform/ui/toolbar/Toolbar.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

#include "platform/defaults/UserDefaults.h"
#include "platform/ui/window/Application.h"

namespace platform::ui {

// Pairs an item with the action that shows it. The item sits behind a pointer, so its address
// stays the same when the vector moves its entries; the action's handler relies on that.
struct Toolbar::Entry {
    std::unique_ptr<ToolbarItem> item;
    QAction* action = nullptr;
};

Toolbar::Toolbar(std::string identifier, QMainWindow& window)
    : identifier_(std::move(identifier)), window_(window), bar_(new QToolBar(&window)) {
    bar_->setObjectName(QString::fromStdString(identifier_));
    bar_->setMovable(false);
    bar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window_.addToolBar(bar_);
}

// Defaulted here and not in the header because destroying the entries needs the full Entry type.
Toolbar::~Toolbar() = default;

void Toolbar::setIconsOnly(bool iconsOnly) {
    bar_->setToolButtonStyle(iconsOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
}

// Asks for the bar's own hidden state, so a bar inside a window that is itself hidden can still
// count as visible.
bool Toolbar::isVisible() const { return !bar_->isHidden(); }
void Toolbar::setVisible(bool visible) { bar_->setVisible(visible); }

std::string Toolbar::configurationKey() const { return "Toolbar Configuration " + identifier_; }

void Toolbar::setDelegate(ToolbarDelegate* delegate) {
    delegate_ = delegate;
    if (delegate_ == nullptr) {
        clear();
        return;
    }
    std::vector<std::string> identifiers = delegate_->toolbarDefaultItemIdentifiers(*this);
    if (autosaves_) {
        // A saved array wins over the defaults even when it is empty, so a toolbar emptied by the
        // user stays empty. Values that are not strings are passed over.
        if (auto saved = store_->arrayForKey(configurationKey())) {
            identifiers.clear();
            for (const auto& value : *saved) {
                if (const auto* text = value.asString()) identifiers.push_back(*text);
            }
        }
    }
    // Loading must not write back. Otherwise the defaults would be stored as if the user had
    // chosen them, and saved identifiers that make no item now would be lost. setItemIdentifiers
    // restores the flag it found, here false, so its closing save does nothing.
    const bool autosaves = std::exchange(autosaves_, false);
    setItemIdentifiers(identifiers);
    autosaves_ = autosaves;
}

void Toolbar::clear() {
    while (!entries_.empty()) removeItemAtIndex(static_cast<int>(entries_.size()) - 1);
}

void Toolbar::setItemIdentifiers(const std::vector<std::string>& identifiers) {
    // Held off so that the whole replacement is saved once at the end, not after each removal and
    // insertion.
    const bool autosaves = std::exchange(autosaves_, false);
    clear();
    const auto allowed = delegate_ != nullptr ? delegate_->toolbarAllowedItemIdentifiers(*this)
                                              : std::vector<std::string>{};
    for (const auto& identifier : identifiers) {
        // Spacing items have to be in the allowed set too. Without a delegate the set is empty and
        // nothing is inserted.
        if (std::find(allowed.begin(), allowed.end(), identifier) == allowed.end()) continue;
        insertItemWithItemIdentifier_atIndex(identifier, static_cast<int>(entries_.size()));
    }
    autosaves_ = autosaves;
    saveConfiguration();
}

std::vector<std::string> Toolbar::itemIdentifiers() const {
    std::vector<std::string> identifiers;
    for (const auto& entry : entries_) identifiers.push_back(entry->item->itemIdentifier());
    return identifiers;
}

// Gives the first match when an identifier occurs more than once. The pointer is good only until
// that item is removed.
ToolbarItem* Toolbar::itemWithIdentifier(const std::string& identifier) const {
    for (const auto& entry : entries_) {
        if (entry->item->itemIdentifier() == identifier) return entry->item.get();
    }
    return nullptr;
}

namespace {

QAction* makeSpacer(QToolBar& bar, bool flexible) {
    // addSeparator puts the action at the end of the bar at once; the later insertAction moves it
    // to its place.
    if (!flexible) return bar.addSeparator();
    auto* spacer = new QWidget(&bar);
    // The empty widget takes up the spare width and so pushes the items after it to the far end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* action = new QWidgetAction(&bar);
    action->setDefaultWidget(spacer);
    return action;
}

QAction* makeItemAction(QToolBar& bar, ToolbarItem& item) {
    if (item.view != nullptr) {
        if (item.minSize) item.view->setMinimumSize(*item.minSize);
        if (item.maxSize) item.view->setMaximumSize(*item.maxSize);
        auto* action = new QWidgetAction(&bar);
        // The action takes ownership of the view, so deleting the action deletes the view as well.
        action->setDefaultWidget(item.view);
        action->setToolTip(QString::fromStdString(item.toolTip));
        return action;
    }
    auto* action = new QAction(QString::fromStdString(item.label), &bar);
    if (!item.imagePath.empty()) action->setIcon(QIcon(QString::fromStdString(item.imagePath)));
    action->setToolTip(QString::fromStdString(item.toolTip.empty() ? item.label : item.toolTip));
    // The handler keeps a reference to the item, so the item must outlive the action. The callback
    // is looked up at each press and may be set or changed after insertion.
    QObject::connect(action, &QAction::triggered, [&item] {
        if (item.action) item.action(item);
    });
    return action;
}

}  // namespace

bool Toolbar::insertItemWithItemIdentifier_atIndex(const std::string& identifier, int index) {
    // An index equal to the size is valid and appends: with three entries, 3 is accepted and 4
    // refused.
    if (index < 0 || index > static_cast<int>(entries_.size())) return false;
    auto entry = std::make_unique<Entry>();
    if (identifier == kFlexibleSpaceItemIdentifier || identifier == kSeparatorItemIdentifier) {
        entry->item = std::make_unique<ToolbarItem>(identifier);
        entry->action = makeSpacer(*bar_, identifier == kFlexibleSpaceItemIdentifier);
    } else {
        if (delegate_ == nullptr) return false;
        entry->item = delegate_->toolbar_itemForItemIdentifier_willBeInsertedIntoToolbar(
            *this, identifier, true);
        if (!entry->item) return false;
        // Called before the action is built, so changes the delegate makes to the label, image or
        // view still take effect.
        delegate_->toolbarWillAddItem(*this, *entry->item);
        entry->action = makeItemAction(*bar_, *entry->item);
    }
    // The action now at the index, found before the entries shift. Null makes insertAction append.
    QAction* before = index < static_cast<int>(entries_.size())
                          ? entries_[static_cast<std::size_t>(index)]->action
                          : nullptr;
    bar_->insertAction(before, entry->action);
    entries_.insert(entries_.begin() + index, std::move(entry));
    saveConfiguration();
    return true;
}

bool Toolbar::removeItemAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
    // Taken out of the list first, so the delegate sees the toolbar without the item while the
    // item itself is still alive. The item is freed on return, after its action.
    std::unique_ptr<Entry> entry = std::move(entries_[static_cast<std::size_t>(index)]);
    entries_.erase(entries_.begin() + index);
    if (delegate_ != nullptr) delegate_->toolbarDidRemoveItem(*this, *entry->item);
    bar_->removeAction(entry->action);
    // The item's view goes with its action.
    delete entry->action;
    saveConfiguration();
    return true;
}

void Toolbar::saveConfiguration() const {
    // Also guards store_, which is null until setAutosavesConfiguration sets it together with the
    // flag.
    if (!autosaves_) return;
    PlistValue::Array identifiers;
    for (const auto& identifier : itemIdentifiers()) {
        identifiers.push_back(PlistValue::string(identifier));
    }
    store_->setObject_forKey(PlistValue::array(std::move(identifiers)), configurationKey());
}

void Toolbar::runCustomizationPalette() {
    if (!allowsCustomization_ || delegate_ == nullptr) return;
    QDialog dialog(&window_);
    dialog.setWindowTitle("Customize Toolbar");
    auto* column = new QVBoxLayout(&dialog);
    const auto allowed = delegate_->toolbarAllowedItemIdentifiers(*this);
    const auto shown = itemIdentifiers();
    std::vector<std::pair<std::string, QCheckBox*>> choices;
    for (const auto& identifier : allowed) {
        // A throwaway item, asked for only to get a title; false tells the delegate that it won't
        // be inserted.
        auto probe = delegate_->toolbar_itemForItemIdentifier_willBeInsertedIntoToolbar(
            *this, identifier, false);
        const std::string title =
            probe ? (probe->paletteLabel.empty() ? probe->label : probe->paletteLabel) : identifier;
        auto* box = new QCheckBox(QString::fromStdString(title), &dialog);
        // Lets a box be found by item identifier, whatever its title says.
        box->setObjectName(QString::fromStdString(identifier));
        box->setChecked(std::find(shown.begin(), shown.end(), identifier) != shown.end());
        column->addWidget(box);
        choices.emplace_back(identifier, box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    column->addWidget(buttons);
    auto& app = Application::sharedApplication();
    QObject::connect(buttons, &QDialogButtonBox::accepted,
                     [&app] { app.stopModalWithCode(ModalResponseOK); });
    QObject::connect(buttons, &QDialogButtonBox::rejected,
                     [&app] { app.stopModalWithCode(ModalResponseCancel); });
    if (app.runModalForWindow(dialog) != ModalResponseOK) return;
    std::vector<std::string> chosen;
    for (const auto& [identifier, box] : choices) {
        if (box->isChecked()) chosen.push_back(identifier);
    }
    // The choice follows the order of the allowed set, not the order on the bar: with "new",
    // "delete", "search" allowed and "search", "new" shown, OK without changes gives "new",
    // "search".
    setItemIdentifiers(chosen);
}

}  // namespace platform::ui
