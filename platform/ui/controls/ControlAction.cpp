#include "platform/ui/controls/ControlAction.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/controls/ColorWell.h"
#include "platform/ui/controls/Matrix.h"

namespace platform::ui {
namespace {

// The connections of a control's action hang on this child, so replacing the action is
// deleting it.
constexpr char kActionContext[] = "mfpActionContext";
constexpr char kHasAction[] = "mfpHasAction";

QObject* freshContext(QWidget& control) {
    if (auto* old = control.findChild<QObject*>(kActionContext, Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    auto* context = new QObject(&control);
    context->setObjectName(kActionContext);
    return context;
}

// Connects the user's action of the control's kind; false for a widget without one.
bool connectAction(QWidget& control, QObject* context, const ControlAction& action) {
    if (auto* stepper = dynamic_cast<Stepper*>(&control)) {
        stepper->setStepAction([stepper, action] { action(*stepper); });
        return true;
    }
    if (auto* matrix = dynamic_cast<Matrix*>(&control)) {
        matrix->setAction([matrix, action](int) { action(*matrix); });
        return true;
    }
    // A colour well's action is a colour chosen in its panel, not the press that opens it.
    if (auto* well = dynamic_cast<ColorWell*>(&control)) {
        well->setColorAction([well, action] { action(*well); });
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        QObject::connect(button, &QAbstractButton::clicked, context,
                         [button, action] { action(*button); });
        return true;
    }
    if (auto* popup = qobject_cast<QComboBox*>(&control)) {
        QObject::connect(popup, &QComboBox::activated, context,
                         [popup, action] { action(*popup); });
        return true;
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(&control)) {
        QObject::connect(slider, &QAbstractSlider::actionTriggered, context, [slider, action] {
            // Qt moves the value only after this signal; the action reads the new one.
            slider->setValue(slider->sliderPosition());
            action(*slider);
        });
        return true;
    }
    if (auto* field = qobject_cast<QLineEdit*>(&control)) {
        QObject::connect(field, &QLineEdit::editingFinished, context,
                         [field, action] { action(*field); });
        return true;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(&control)) {
        QObject::connect(spin, &QAbstractSpinBox::editingFinished, context,
                         [spin, action] { action(*spin); });
        return true;
    }
    return false;
}

void clearAction(QWidget& control) {
    if (auto* stepper = dynamic_cast<Stepper*>(&control)) stepper->setStepAction({});
    if (auto* matrix = dynamic_cast<Matrix*>(&control)) matrix->setAction({});
    if (auto* well = dynamic_cast<ColorWell*>(&control)) well->setColorAction({});
    if (auto* old = control.findChild<QObject*>(kActionContext, Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    control.setProperty(kHasAction, false);
}

}  // namespace

bool setTargetAndAction(QWidget& control, ControlAction action) {
    clearAction(control);
    if (!action) return true;
    if (!connectAction(control, freshContext(control), action)) {
        clearAction(control);
        return false;
    }
    control.setProperty(kHasAction, true);
    return true;
}

bool hasAction(const QWidget& control) { return control.property(kHasAction).toBool(); }

// Qt marks an explicit disable with WA_ForceDisabled and a hide with WA_WState_ExplicitShowHide;
// the rest is what the window's state passes down.
bool isControlEnabled(const QWidget& control) {
    return !control.testAttribute(Qt::WA_ForceDisabled);
}

void setControlEnabled(QWidget& control, bool enabled) {
    if (isControlEnabled(control) != enabled) control.setEnabled(enabled);
}

bool isControlHidden(const QWidget& control) {
    return control.testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           control.testAttribute(Qt::WA_WState_Hidden);
}

void setControlHidden(QWidget& control, bool hidden) {
    if (isControlHidden(control) != hidden) control.setHidden(hidden);
}

bool makeFirstResponder(QWidget& control) {
    if (control.focusPolicy() == Qt::NoFocus || !control.isEnabled()) return false;
    control.setFocus(Qt::OtherFocusReason);
    return true;
}

bool endEditingFor(QWidget& window) {
    QWidget* focused = window.focusWidget();
    if (focused == nullptr) return false;
    auto* field = qobject_cast<QLineEdit*>(focused);
    auto* spin = qobject_cast<QAbstractSpinBox*>(focused);
    if (field == nullptr && spin == nullptr) return false;
    if (QApplication::focusWidget() == focused) {
        // Losing the focus ends the editing and fires the field's action.
        focused->clearFocus();
        return true;
    }
    // A window without the keyboard (offscreen, or not active) sends no focus-out.
    focused->clearFocus();
    if (field != nullptr) {
        Q_EMIT field->editingFinished();
    } else {
        Q_EMIT spin->editingFinished();
    }
    return true;
}

void Stepper::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    if (stepped_) stepped_();
}

}  // namespace platform::ui
