/*
 * Implements the edit window's colour well, titled group box and product list on top of the shared
 * control classes. The well keeps its own copy of the colour for the preview, and setStrColor
 * writes copy and widget together. The group box sets its localised title once the base class has
 * initialised. The product list picks its default item from the PPD before the base class
 * initialises, then applies the current item's hide list and hides itself whenever its handler is
 * simulated.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkWindowControls.h"

#include <cups/ppd.h>

#include <QGroupBox>

#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkProducts.h"
#include "platform/ui/controls/ColorWell.h"
#include "platform/ui/controls/ControlAction.h"

namespace trav::watermark {
namespace {

constexpr char kSettingsKeyword[] = "ZRXWatermarkSettings";
// The order must follow the types in kWatermarkProducts, since type n selects item n + 1:
// Default01 has type 1 and is the second item. The null ends the list.
constexpr const char* kProductItems[] = {"Default00", "Default01", nullptr};

// Null for a null pointer or a widget of another class; the callers test for it and then leave the
// widget alone.
platform::ui::ColorWell* wellOf(QWidget* widget) {
    return dynamic_cast<platform::ui::ColorWell*>(widget);
}

}  // namespace

// ---- colour well ----

void WMColorSelectCtrl::CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
    QWidget* well, const void*, const ConstrainArray* constrain, const AccessInfo* info,
    std::optional<std::string> user) {
    CreateControl(well);
    setConstrainArray(constrain);
    setAccessInfo(info);
    if (user) setPreferenceUser(std::move(*user));
}

bool WMColorSelectCtrl::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                               ppd_file_s* ppd) {
    const bool done = BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    // Read after the base class has run, so the copy matches the colour the well has by then.
    if (platform::ui::ColorWell* well = wellOf(ControlPtr)) strColor = well->color();
    return done;
}

void WMColorSelectCtrl::takeColorFrom(QWidget& sender) {
    // The colour is stored before the base handler runs, so the updates that follow see the new
    // one.
    if (platform::ui::ColorWell* well = wellOf(&sender)) strColor = well->color();
    BaseControlTRAVWatermark::UIEventHandler();
}

// The copy changes even when there is no well, so previewColor still returns the new colour.
void WMColorSelectCtrl::setStrColor(const QColor& color) {
    strColor = color;
    if (platform::ui::ColorWell* well = wellOf(ControlPtr)) well->setColor(color);
}

bool WMColorSelectCtrl::SetUIValueToIniData() {
    setStrColor(WMSystemBlueColor());
    return true;
}

bool WMColorSelectCtrl::SetDefaultValueToUI() {
    setStrColor(WMSystemBlueColor());
    return true;
}

// ---- group box ----

void WMGroupControlTRAV::CreateControl_withTitle_Tag(QWidget* box,
                                                     std::optional<std::string> titleKey,
                                                     std::int32_t tag) {
    CreateControl(box);
    controlTitleStrRef = std::move(titleKey);
    ControlTag = tag;
}

// A missing key, bundle or box counts as success, so it does not fail the initialisation that
// calls this.
bool WMGroupControlTRAV::InitializeTitle(const platform::BundleInfo* bundle) {
    auto* box = qobject_cast<QGroupBox*>(ControlPtr.data());
    if (!controlTitleStrRef || bundle == nullptr || box == nullptr) return true;
    box->setTitle(QString::fromStdString(LocalizedControlText(*bundle, controlTitleStrRef->c_str(),
                                                              LocalizeTableName.value_or(""))));
    return true;
}

bool WMGroupControlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                ppd_file_s* ppd) {
    // The title is set after the base class succeeds; if that fails, && skips the title and false
    // is returned.
    return BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd) && InitializeTitle(bundle);
}

bool WMGroupControlTRAV::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                  ppd_file_s* ppd) {
    return BaseControlTRAVWatermark::ReInitializeCtrl_withPPD(bundle, ppd) &&
           InitializeTitle(bundle);
}

// ---- product type ----

void WMEditWndProductTypeListCtrlTRAV::CreateControl_ConstrainArray(
    QWidget* popup, const ConstrainArray* constrain) {
    // The record is a member because its address is handed on here, and InitializeCtrl_withPPD
    // later changes its default in place.
    productIni_ = ListCtrlIniData{{0, 1, 1}, kProductItems};
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(popup, &productIni_, constrain,
                                                               nullptr, std::nullopt);
}

bool WMEditWndProductTypeListCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                              ppd_file_s* ppd) {
    char keyword[64] = {};
    FixPPDKeywordAccordingToType(ppd, kSettingsKeyword, keyword, sizeof keyword);
    const ppd_attr_s* attr = ppdFindAttr_ALT(ppd, keyword, nullptr);
    if (attr != nullptr && attr->value != nullptr) {
        const std::string product = GetAppResourceName(attr->value, 0);
        for (const WatermarkProduct& row : kWatermarkProducts) {
            // Types start at 0 and items at 1, so Default01 gives 1 + 1 = 2. With no match, or no
            // setting in the PPD, the default already in the record stays.
            if (product == row.name) productIni_.head.defaultValue = row.type + 1;
        }
    }
    // Comes after the search so that the default is settled before the base class initialises; the
    // two calls below then bring the value and the popup to it.
    if (!PopupControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd)) return false;
    SetControlValueToDefault();
    SetControlValueToUI();
    return true;
}

// Whatever the previous item, the current item's hide list applies once for each showing of
// the window (the window shows every control again before it shows its values).
bool WMEditWndProductTypeListCtrlTRAV::SimulationUIEventHandler() {
    const std::uint8_t* value = GetValueFromUI();
    // Item 1 uses entry 0 of the hide table. Without a value or a constrain array nothing is
    // hidden but the list itself.
    if (value != nullptr && constrainArray() != nullptr) {
        HideControlConstrains(ConstrainListAt(constrainArray()->hideTable, BlockNumber(value) - 1));
    }
    // Needed on each run, because the window has just shown this popup again along with the other
    // controls.
    DoSelfUpdate();
    return true;
}

int WMEditWndProductTypeListCtrlTRAV::DoSelfUpdate() {
    if (ControlPtr) platform::ui::setControlHidden(*ControlPtr, true);
    return 0;
}

}  // namespace trav::watermark
