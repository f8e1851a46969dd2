/*
 * Implements the static texts of a panel: a localised label, the version text and the title of a
 * PPD pop-up. The shared setup stores the records and the text key, and the initialising calls
 * then reach the text through the virtual InitializeTitle, which the version text replaces. The
 * PPD title skips that step when first initialised and gets its text from outside. All of them
 * write through ShowText, and the colour is taken from the field's enabled state after the base
 * class has changed it.
 */
#include "VRT-CocoaPDE/TRAVFramework/StaticTextEditControlTRAVWatermark.h"

#include <QLabel>
#include <QLineEdit>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"

namespace trav::TRAV_BUILD {
namespace {

// The last system on which the version text is hidden again by a reset.
constexpr std::int32_t kLastHidingVersion = 0x106F;

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, since an empty text is found everywhere and the loop
// would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

void StaticTextEditControlTRAVWatermark::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::optional<std::string> textKey) {
    // The records are kept as plain pointers and not copied, so they must outlive the control.
    CreateControl(field);
    textEditIniDataPtr = ini;
    setConstrainArray(constrain);
    setAccessInfo(info);
    // Without a user, the one already set stays.
    if (user) setPreferenceUser(std::move(*user));
    textEditFilterDataPtr = filter;
    summarytextRef = std::move(textKey);
}

// Handles a label or a line edit. With another kind of widget, or none, both casts give null and
// nothing is shown.
void StaticTextEditControlTRAVWatermark::ShowText(const std::string& text) {
    if (auto* label = qobject_cast<QLabel*>(GetControlPtr())) {
        label->setText(QString::fromStdString(text));
    } else if (auto* field = qobject_cast<QLineEdit*>(GetControlPtr())) {
        field->setText(QString::fromStdString(text));
    }
}

// A missing key is reported only when there is a bundle to look it up in; without a bundle the
// present text stays.
bool StaticTextEditControlTRAVWatermark::InitializeTitle(const platform::BundleInfo* bundle) {
    if (bundle == nullptr) return true;
    if (!summarytextRef) return false;
    ShowText(
        LocalizedControlText(*bundle, summarytextRef->c_str(), LocalizeTableName.value_or("")));
    return true;
}

bool StaticTextEditControlTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                                ppd_file_s* ppd) {
    if (!BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd)) return false;
    return InitializeTitle(bundle);
}

// The virtual call also serves the version text, whose first initialisation only hides the field,
// so this is where its text gets set.
bool StaticTextEditControlTRAVWatermark::ReInitializeCtrl_withPPD(
    const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    if (!BaseControlTRAVWatermark::ReInitializeCtrl_withPPD(bundle, ppd)) return false;
    return InitializeTitle(bundle);
}

void StaticTextEditControlTRAVWatermark::ApplyTextColor() {
    if (!ControlPtr) return;
    platform::ui::setTextColor(*ControlPtr, platform::ui::isControlEnabled(*ControlPtr)
                                                ? platform::ui::controlTextColor()
                                                : platform::ui::disabledControlTextColor());
}

void StaticTextEditControlTRAVWatermark::Enable() {
    BaseControlTRAVWatermark::Enable();
    // The state is asked again after the base call, so a field that is still disabled keeps its
    // grey text.
    if (ControlPtr && platform::ui::isControlEnabled(*ControlPtr)) ApplyTextColor();
}

void StaticTextEditControlTRAVWatermark::Disable() {
    BaseControlTRAVWatermark::Disable();
    // As in Enable, the colour follows the state actually reached: a field that is still enabled
    // is not greyed.
    if (ControlPtr && !platform::ui::isControlEnabled(*ControlPtr)) ApplyTextColor();
}

void StaticTextEditControlTRAVWatermark::ResetStatus() {
    BaseControlTRAVWatermark::ResetStatus();
    // A reset may leave the field in either state, so the colour is set without a condition.
    ApplyTextColor();
}

// The pointer must really refer to a std::string, unlike in the PPD title, which takes plain
// characters.
bool StaticTextEditControlTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    if (value != nullptr) ShowText(*static_cast<const std::string*>(value));
    return true;
}

// There are no records, constraints or user here. The key is stored, but the title is built from
// the bundle's version instead.
void VersionStringSTextTRAVWatermark::CreateControl_withTitle_CDFSupport(
    QWidget* field, std::optional<std::string> key, bool cdfSupported) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, nullptr, nullptr, nullptr, std::nullopt, nullptr, std::move(key));
    IsCDFSupported = cdfSupported;
}

// "2.1 Build 4" becomes "Ver.2.1.4", or "Ver.2.1.4." without CDF support. Unlike the base version,
// a missing bundle is a failure here, and so is a bundle without a version.
bool VersionStringSTextTRAVWatermark::InitializeTitle(const platform::BundleInfo* bundle) {
    if (bundle == nullptr) return false;
    const std::optional<std::string> version =
        platform::infoDictionaryText(*bundle, "CFBundleVersion");
    if (!version) return false;
    std::string text = "Ver." + replaceAll(*version, " Build ", ".");
    if (!IsCDFSupported) text += ".";
    ShowText(text);
    return true;
}

// The base initialisation is not run, and the arguments are not used.
bool VersionStringSTextTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo*,
                                                             ppd_file_s*) {
    if (ControlPtr) platform::ui::setControlHidden(*ControlPtr, true);
    return true;
}

// 0x106F itself still hides the field; from 0x1070 on, a reset leaves its visibility alone. The
// base reset is not called.
void VersionStringSTextTRAVWatermark::ResetStatus() {
    if (ControlPtr && SystemVersion() <= kLastHidingVersion) {
        platform::ui::setControlHidden(*ControlPtr, true);
    }
}

void PPDStaticTextCtrlTRAVWatermark::
    CreateControl_ppdKey_IniData_Constrain_AccessInfo_usernamein_FilterData(
        QWidget* field, const char*, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter) {
    // No text key is passed on, as this title is not looked up in a bundle.
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, ini, constrain, info, std::move(user), filter, std::nullopt);
}

bool PPDStaticTextCtrlTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    if (value == nullptr || GetControlPtr() == nullptr) return false;
    const auto* chars = static_cast<const char*>(value);
    // Reads at most one byte less than a text block, so a text without a terminator is cut there
    // instead of being read past the block.
    ShowText(std::string(chars, ::strnlen(chars, kTextBlockSize - 1)));
    return true;
}

}  // namespace trav::TRAV_BUILD
