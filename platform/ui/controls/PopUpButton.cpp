#include "platform/ui/controls/PopUpButton.h"

#include <QLineEdit>

namespace platform::ui {

namespace {
constexpr char kIdentifierProperty[] = "mfpTabIdentifier";
}

PopUpButton::PopUpButton(QWidget* parent) : QComboBox(parent) {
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
    return currentIndex() < 0 ? -1 : itemData(currentIndex()).toInt();
}

PullDownButton::PullDownButton(const std::string& title, QWidget* parent)
    : QPushButton(QString::fromStdString(title), parent) {
    setMenu(&menu_);
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    gate_ = std::make_unique<FormatterValidator>(
        *lineEdit(), [this](const std::string& partial, const std::string& error) {
            if (refused_) refused_(partial, error);
        });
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

void TabView::addTabViewItem(const std::string& identifier, const std::string& label,
                             QWidget* view) {
    view->setProperty(kIdentifierProperty, QString::fromStdString(identifier));
    addTab(view, QString::fromStdString(label));
}

bool TabView::selectTabViewItemWithIdentifier(const std::string& identifier) {
    for (int i = 0; i < count(); ++i) {
        if (widget(i)->property(kIdentifierProperty).toString().toStdString() == identifier) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

std::string TabView::selectedTabViewItemIdentifier() const {
    QWidget* view = currentWidget();
    return view == nullptr ? std::string()
                           : view->property(kIdentifierProperty).toString().toStdString();
}

}  // namespace platform::ui
