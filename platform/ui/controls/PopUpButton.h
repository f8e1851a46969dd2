// Pop-up buttons (a choice of tagged items), pull-down buttons (a fixed title over a menu of
// tagged commands), combo boxes (a text field with a list and a formatter) and tab views by
// identifier.
#pragma once

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/TabView.h"
#include "platform/ui/controls/TextField.h"

namespace platform::ui {

class PopUpButton : public QComboBox {
public:
    explicit PopUpButton(QWidget* parent = nullptr);
    void addItemWithTitle_tag(const std::string& title, int tag);
    // -1 when no item has the tag.
    int indexOfItemWithTag(int tag) const;
    // False (selection unchanged) when no item has the tag.
    bool selectItemWithTag(int tag);
    // -1 when nothing is selected.
    int selectedTag() const;
    std::string titleOfSelectedItem() const { return currentText().toStdString(); }
    // An item that carries an object of its own (a localisation key, a choice keyword).
    void addItemWithTitle_representedObject(const std::string& title, const std::string& object);
    // None past the items or for an item without one.
    std::optional<std::string> representedObjectAtIndex(int index) const;
    // With automatic enabling on (the default) every item is enabled and stays so; off, each
    // item is enabled or not as set. False past the items or while it is on.
    void setAutoenablesItems(bool on);
    bool autoenablesItems() const { return autoenables_; }
    bool setItemEnabled_atIndex(bool enabled, int index);
    bool isItemEnabledAtIndex(int index) const;
    // Called with the tag when the user chooses an item.
    void setAction(std::function<void(int)> action) { action_ = std::move(action); }

private:
    std::function<void(int)> action_;
    bool autoenables_ = true;
};

class PullDownButton : public QPushButton {
public:
    explicit PullDownButton(const std::string& title, QWidget* parent = nullptr);
    // Items are added with addMenuItem (Menu.h) or QMenu's own calls.
    QMenu& menu() { return menu_; }

private:
    QMenu menu_;
};

class ComboBox;

// Told when the box's list opens and closes.
class ComboBoxDelegate {
public:
    virtual ~ComboBoxDelegate() = default;
    virtual void comboBoxWillPopUp(ComboBox&) {}
    virtual void comboBoxWillDismiss(ComboBox&) {}
};

class ComboBox : public QComboBox {
public:
    explicit ComboBox(QWidget* parent = nullptr);
    // Not owned; nullptr for none.
    void setDelegate(ComboBoxDelegate* delegate) { delegate_ = delegate; }
    ComboBoxDelegate* delegate() const { return delegate_; }
    void showPopup() override;
    void hidePopup() override;
    void addItemWithObjectValue(const std::string& value);
    std::string stringValue() const { return currentText().toStdString(); }
    void setStringValue(const std::string& value);
    // Not owned; asked about every proposed text typed into the box.
    void setFormatter(const Formatter* formatter);
    void setRefusalHandler(FormatterValidator::Refused refused) { refused_ = std::move(refused); }

private:
    FormatterValidator::Refused refused_;
    std::unique_ptr<FormatterValidator> gate_;
    ComboBoxDelegate* delegate_ = nullptr;
    bool poppedUp_ = false;
};

}  // namespace platform::ui
