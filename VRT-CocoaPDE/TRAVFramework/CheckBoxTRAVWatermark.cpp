#include "VRT-CocoaPDE/TRAVFramework/CheckBoxTRAVWatermark.h"

#include <QAbstractButton>

#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"

namespace trav::TRAV_BUILD {

void CheckBoxTRAVWatermark::CheckBox_IniData_Constrain_AccessInfo_usernamein(
    QWidget* box, const CheckBoxIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user) {
    CreateControl(box);
    checkboxctrlIniDataPtr = ini;
    setConstrainArray(constrain);
    setAccessInfo(info);
    if (user) setPreferenceUser(std::move(*user));
    setDataBlkSize(kNumberBlockSize);
}

bool CheckBoxTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                   ppd_file_s* ppd) {
    BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    if (!InitializeTitle(bundle)) return false;
    AllocateValueBlocks(kNumberBlockSize);
    return true;
}

bool CheckBoxTRAVWatermark::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                     ppd_file_s*) {
    return InitializeTitle(bundle);
}

bool CheckBoxTRAVWatermark::InitializeTitle(const platform::BundleInfo* bundle) {
    if (checkboxctrlIniDataPtr == nullptr) return true;
    auto* box = qobject_cast<QAbstractButton*>(GetControlPtr());
    if (bundle == nullptr || checkboxctrlIniDataPtr->titleKey == nullptr || box == nullptr) {
        return false;
    }
    box->setText(QString::fromStdString(LocalizedControlText(
        *bundle, checkboxctrlIniDataPtr->titleKey, LocalizeTableName.value_or(""))));
    return true;
}

bool CheckBoxTRAVWatermark::GetValueToPreset() { return NumberFromTicket(*this); }

bool CheckBoxTRAVWatermark::SetControlValueToUI() {
    if (GetControlBlkPtr() == nullptr || !ControlPtr) return false;
    return platform::ui::setButtonState(*ControlPtr, BlockNumber(GetControlBlkPtr()));
}

bool CheckBoxTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    if (value == nullptr || !ControlPtr || !platform::ui::isControlEnabled(*ControlPtr)) {
        return false;
    }
    return platform::ui::setButtonState(*ControlPtr,
                                        BlockNumber(static_cast<const std::uint8_t*>(value)));
}

bool CheckBoxTRAVWatermark::SimulationUIEventHandler() {
    BaseControlTRAVWatermark::SimulationUIEventHandler();
    GetValueFromUI();
    return true;
}

}  // namespace trav::TRAV_BUILD
