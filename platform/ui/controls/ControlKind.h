// The exact kind of a control, as code that walks a view's controls asks it: a subclass of a
// pop-up button, a text field or a button is not of that kind. Also the title of a control
// and the subviews of a view.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform::ui {

enum class ControlKind { PopUpButton, TextField, Button, TableView, TabView, Box, Other };

// Pop-up button: PopUpButton or a plain QComboBox. Text field: TextField or QLineEdit with
// its characters shown, or a QLabel (a label is a text field that cannot be edited). Button:
// QPushButton, QCheckBox or QRadioButton. Table view: any QTableView. Tab view: TabView or
// QTabWidget. Box: QGroupBox. Anything else, a secure text field included, is Other.
ControlKind exactControlKind(const QWidget& control);

// A text field the user can type into (a label cannot be).
bool isEditableTextField(const QWidget& field);

// The child widgets of a view, in their order.
std::vector<QWidget*> directSubviews(const QWidget& view);

// The title of a control that has one (a button's, a box's, a label's or a text field's
// text); none for other controls.
std::optional<std::string> titleOfControl(const QWidget& control);
// False (nothing changed) for a control without a title.
bool setTitleOfControl(QWidget& control, const std::string& title);

}  // namespace platform::ui
