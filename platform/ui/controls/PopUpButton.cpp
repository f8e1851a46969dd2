/*
 * Builds three choice controls on Qt's widgets: a pop-up whose items carry a tag or a represented
 * object, a button with a pull-down menu, and an editable combo box whose typing a formatter can
 * check. The pop-up keeps its item data in the model under two roles. The combo box creates its
 * validator once, and setFormatter attaches or detaches it; a delegate hears when the list opens
 * and closes.
 */
#include "platform/ui/controls/PopUpButton.h"

#include <QLineEdit>
#include <QStandardItemModel>

namespace platform::ui {

namespace {
// Tags sit in Qt::UserRole, the default of addItem and findData, so the represented object needs a
// role of its own.
constexpr int kRepresentedObjectRole = Qt::UserRole + 1;
}  // namespace

PopUpButton::PopUpButton(QWidget* parent) : QComboBox(parent) {
    // Qt sends activated for a choice by the user, not for setCurrentIndex, so selectItemWithTag
    // does not run the action.
    QObject::connect(this, &QComboBox::activated, [this](int index) {
        if (action_) action_(itemData(index).toInt());
    });
}

void PopUpButton::addItemWithTitle_tag(const std::string& title, int tag) {
    addItem(QString::fromStdString(title), tag);
}

int PopUpButton::indexOfItemWithTag(int tag) const { return findData(tag); }

bool PopUpButton::selectItemWithTag(int tag) {
    const int index = indexOfItemWithTag(tag);
    if (index < 0) return false;
    setCurrentIndex(index);
    return true;
}

int PopUpButton::selectedTag() const {
    // An item without a tag, such as one with a represented object, gives 0 here.
    return currentIndex() < 0 ? -1 : itemData(currentIndex()).toInt();
}

void PopUpButton::addItemWithTitle_representedObject(const std::string& title,
                                                     const std::string& object) {
    addItem(QString::fromStdString(title));
    setItemData(count() - 1, QString::fromStdString(object), kRepresentedObjectRole);
}

std::optional<std::string> PopUpButton::representedObjectAtIndex(int index) const {
    if (index < 0 || index >= count()) return std::nullopt;
    const QVariant object = itemData(index, kRepresentedObjectRole);
    if (!object.isValid()) return std::nullopt;
    return object.toString().toStdString();
}

void PopUpButton::setAutoenablesItems(bool on) {
    autoenables_ = on;
    auto* items = qobject_cast<QStandardItemModel*>(model());
    // Turning it on enables the present items again; turning it off leaves them as they are and
    // lets setItemEnabled_atIndex change them.
    if (!on || items == nullptr) return;
    for (int i = 0; i < count(); ++i) items->item(i)->setEnabled(true);
}

bool PopUpButton::setItemEnabled_atIndex(bool enabled, int index) {
    auto* items = qobject_cast<QStandardItemModel*>(model());
    if (autoenables_ || items == nullptr || index < 0 || index >= count()) return false;
    items->item(index)->setEnabled(enabled);
    return true;
}

bool PopUpButton::isItemEnabledAtIndex(int index) const {
    const auto* items = qobject_cast<const QStandardItemModel*>(model());
    if (items == nullptr || index < 0 || index >= count()) return false;
    return items->item(index)->isEnabled();
}

PullDownButton::PullDownButton(const std::string& title, QWidget* parent)
    : QPushButton(QString::fromStdString(title), parent) {
    setMenu(&menu_);
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    // Has to come before the validator is made, as lineEdit() is null until the box is editable.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    gate_ = std::make_unique<FormatterValidator>(
        *lineEdit(), [this](const std::string& partial, const std::string& error) {
            // The handler is looked up at the time of the refusal, so it can be set or replaced
            // after construction.
            if (refused_) refused_(partial, error);
        });
}

void ComboBox::showPopup() {
    if (delegate_ != nullptr) delegate_->comboBoxWillPopUp(*this);
    poppedUp_ = true;
    QComboBox::showPopup();
}

// Qt hides the list more than once on some paths; the delegate hears of one dismissal.
void ComboBox::hidePopup() {
    if (poppedUp_) {
        // Cleared before the delegate is told, so a hidePopup from inside the delegate sends no
        // second dismissal.
        poppedUp_ = false;
        if (delegate_ != nullptr) delegate_->comboBoxWillDismiss(*this);
    }
    QComboBox::hidePopup();
}

void ComboBox::addItemWithObjectValue(const std::string& value) {
    addItem(QString::fromStdString(value));
}

void ComboBox::setStringValue(const std::string& value) {
    setEditText(QString::fromStdString(value));
}

void ComboBox::setFormatter(const Formatter* formatter) {
    gate_->setFormatter(formatter);
    lineEdit()->setValidator(formatter != nullptr ? gate_.get() : nullptr);
}

}  // namespace platform::ui
