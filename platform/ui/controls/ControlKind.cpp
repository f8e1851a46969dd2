/*
 * Sorts widgets into kinds and reads or writes the text that serves as their title. Kinds go by
 * exact dynamic type, except table views, which are matched with their subclasses; the title
 * functions and isEditableTextField use qobject_cast and so accept subclasses throughout. A widget
 * can therefore be Other by kind and still have a title, as a secure text field does.
 */
#include "platform/ui/controls/ControlKind.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <typeinfo>

#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"

namespace platform::ui {

namespace {

// On a polymorphic reference typeid gives the dynamic type, so a class derived from a listed one
// does not match: ComboBox inherits from QComboBox, yet its kind is Other.
template <class... Types>
bool isExactly(const QWidget& control) {
    const std::type_info& type = typeid(control);
    return ((type == typeid(Types)) || ...);
}

}  // namespace

ControlKind exactControlKind(const QWidget& control) {
    if (isExactly<PopUpButton, QComboBox>(control)) return ControlKind::PopUpButton;
    if (isExactly<TextField, QLineEdit>(control)) {
        const auto& field = static_cast<const QLineEdit&>(control);
        // The type alone does not tell a secure field from a plain one; the echo mode does.
        return field.echoMode() == QLineEdit::Normal ? ControlKind::TextField : ControlKind::Other;
    }
    if (isExactly<QLabel>(control)) return ControlKind::TextField;
    if (isExactly<QPushButton, QCheckBox, QRadioButton>(control)) return ControlKind::Button;
    if (qobject_cast<const QTableView*>(&control) != nullptr) return ControlKind::TableView;
    if (isExactly<TabView, QTabWidget>(control)) return ControlKind::TabView;
    if (isExactly<QGroupBox>(control)) return ControlKind::Box;
    return ControlKind::Other;
}

bool isEditableTextField(const QWidget& field) {
    // The echo mode plays no part here, so a secure field counts as editable.
    const auto* edit = qobject_cast<const QLineEdit*>(&field);
    return edit != nullptr && !edit->isReadOnly();
}

std::vector<QWidget*> directSubviews(const QWidget& view) {
    std::vector<QWidget*> subviews;
    for (QObject* child : view.children()) {
        // The children of a view can also be layouts and other plain objects; the type check drops
        // them and makes the cast valid.
        if (child->isWidgetType()) subviews.push_back(static_cast<QWidget*>(child));
    }
    return subviews;
}

std::optional<std::string> titleOfControl(const QWidget& control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        return button->text().toStdString();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
        return box->title().toStdString();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->text().toStdString();
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(&control)) {
        return field->text().toStdString();
    }
    return std::nullopt;
}

bool setTitleOfControl(QWidget& control, const std::string& title) {
    const QString text = QString::fromStdString(title);
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(&control)) {
        box->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->setText(text);
    } else if (auto* field = qobject_cast<QLineEdit*>(&control)) {
        field->setText(text);
    } else {
        return false;
    }
    return true;
}

}  // namespace platform::ui
