/*
 * Gives buttons and group boxes their localised titles. CreateControl_withTitle stores the widget
 * and the title key; InitializeTitle later looks the key up in a bundle and sets the text, so
 * creation has to come first. A button does this in both its first and its repeated
 * initialisation, once the base class has succeeded. A group box is not part of that class
 * hierarchy and gets its title by a direct call.
 */
#include "VRT-CocoaPDE/TRAVFramework/ButtonControlsTRAVWatermark.h"

#include <QAbstractButton>
#include <QGroupBox>

#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"

namespace trav::TRAV_BUILD {

void BaseButtonTRAVWatermark::CreateControl_withTitle(QWidget* button,
                                                      std::optional<std::string> titleKey) {
    CreateControl(button);
    controlTitleStrRef = std::move(titleKey);
}

bool BaseButtonTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                     ppd_file_s* ppd) {
    if (!BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd)) return false;
    // A title that cannot be set makes the whole initialisation answer false, even though the base
    // part has succeeded.
    return InitializeTitle(bundle);
}

bool BaseButtonTRAVWatermark::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                       ppd_file_s* ppd) {
    if (!BaseControlTRAVWatermark::ReInitializeCtrl_withPPD(bundle, ppd)) return false;
    return InitializeTitle(bundle);
}

bool BaseButtonTRAVWatermark::InitializeTitle(const platform::BundleInfo* bundle) {
    auto* button = qobject_cast<QAbstractButton*>(GetControlPtr());
    // qobject_cast gives null for a null pointer and for a widget of another class, so one test
    // covers both.
    if (!controlTitleStrRef || bundle == nullptr || button == nullptr) return false;
    button->setText(QString::fromStdString(LocalizedControlText(
        *bundle, controlTitleStrRef->c_str(), LocalizeTableName.value_or(""))));
    return true;
}

void GroupBoxControlTRAVWatermark::CreateControl_withTitle(QWidget* box,
                                                           std::optional<std::string> titleKey) {
    ControlPtr = box;
    controlTitleStrRef = std::move(titleKey);
}

bool GroupBoxControlTRAVWatermark::InitializeTitle(const platform::BundleInfo* bundle) {
    // The QPointer turns null when the widget is destroyed, so a later call answers false instead
    // of touching a dead object.
    auto* box = qobject_cast<QGroupBox*>(ControlPtr.data());
    if (!controlTitleStrRef || bundle == nullptr || box == nullptr) return false;
    box->setTitle(
        QString::fromStdString(LocalizedControlText(*bundle, controlTitleStrRef->c_str(), "")));
    return true;
}

}  // namespace trav::TRAV_BUILD
