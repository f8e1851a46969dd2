/*
 * Checks, stores, reloads and summarises the user ID, login name and password fields of the
 * job-accounting windows. A field copies its limits and filter at creation, adjusts them to the
 * panel type at initialisation, and is then validated before its value is stored. Passwords branch
 * off to their own store and read path and appear in the summary as dots. Whether a field is
 * summarised or stored depends on the account mode and on the choices in the settings window, both
 * reached through the parent panel.
 */
#include "VRT-CocoaPDE/AccountPDE/JBATextFields.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "VRT-CocoaPDE/AccountPDE/KeptPassword.h"
#include "VRT-CocoaPDE/TRAVFramework/InputFilters.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {
namespace {

// Replace the 4 to 12 of kJBAPasswordIni when the panel type is 5 to 7.
constexpr std::int32_t kLongPasswordMinimum = 1, kLongPasswordMaximum = 128;
constexpr int kPasswordTags[] = {2009, 3009, 4008};
constexpr char kLongPasswordMessage[] = "Warning36";
// Counted in UTF-8 bytes, not characters, and equal to the maximum in kJBALoginIni.
constexpr std::size_t kLoginNameBytes = 32;

bool isPasswordTag(int tag) {
    for (int known : kPasswordTags) {
        if (known == tag) return true;
    }
    return false;
}

// Every character U+0020 or U+3000 (and at least one).
bool spacesOnly(std::string_view text) {
    if (text.empty()) return false;
    // Walks by bytes, since U+3000 takes three in UTF-8. A space followed by U+3000 moves from 0
    // to 1 to 4, the end, and gives true. A sequence cut short at the end of the text compares
    // unequal and gives false.
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ') {
            ++at;
        } else if (text.compare(at, 3, "\xE3\x80\x80") == 0) {
            at += 3;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> CurrentLoginName() {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // A zero result alone is not enough: getpwuid_r also returns 0 when the user has no entry, and
    // then leaves found null.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr)
        return std::nullopt;
    // The name points into the local buffer, so it must be copied before the function returns.
    return std::string(found->pw_name);
}

std::string LoginNameWithinLimit(const std::optional<std::string>& loginName,
                                 const TextEditFilterData& filter) {
    // The filter sees the whole name before the cut, so one refused character gives "UnknownUser"
    // even when it lies beyond the first 32 bytes.
    if (!loginName || !validateInput(*loginName, filter)) return kUnknownUser;
    // Cut at the last whole character within the byte limit.
    return comKorvalenNdLoomfieldScannerMRVStringUtility::
        stringByLimitString_numberOfUtf8ByteMaxLength(*loginName, kLoginNameBytes)
            .value_or(kUnknownUser);
}

void SetLoginNameTexts(TextEditIniData& ini, const std::optional<std::string>& loginName,
                       const TextEditFilterData& filter) {
    const std::string name = LoginNameWithinLimit(loginName, filter);
    // Both arrays are cleared first and at most their size less one is copied, so a terminating
    // zero remains and nothing of a longer earlier name is left behind.
    std::memset(ini.firstText, 0, sizeof ini.firstText);
    std::memset(ini.defaultText, 0, sizeof ini.defaultText);
    std::memcpy(ini.firstText, name.data(), std::min(name.size(), sizeof ini.firstText - 1));
    std::memcpy(ini.defaultText, name.data(), std::min(name.size(), sizeof ini.defaultText - 1));
}

// Each record holds the first text, the default text, and the smallest and largest width, both
// inclusive.
const TextEditIniData kJBAUserIDIni = {"", "", 1, 32};
const TextEditIniData kJBALoginIni = {"", "", 1, 32};
const TextEditIniData kJBAPasswordIni = {"", "", 4, 12};
// The range is printable ASCII with the space included, so a text made of spaces is not ruled out
// here; bCanAllSpace decides that in InvalidateData.
const TextEditFilterData kJBAUserIDFilter = {{}, {1, {{0x20, 0x7E}}}, "Warning32"};
const TextEditFilterData kJBAPasswordFilter = {{}, {1, {{0x20, 0x7E}}}, "Warning33"};

void JBAWndTextEditCtrlTRAV::
    JBAWndTextEditCtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* titleKey, bool canAllSpace) {
    // Own copies: the password limits change with the panel type.
    if (ini != nullptr) limits_ = *ini;
    if (filter != nullptr) filter_ = *filter;
    // The base receives the addresses of the member copies instead of the shared constants, so a
    // later change of limits_ or filter_ concerns this field alone. A null record is passed on as
    // null.
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
        field, ini != nullptr ? &limits_ : nullptr, constrain, info, std::move(user),
        filter != nullptr ? &filter_ : nullptr);
    titletextRef = titleKey;
    bCanAllSpace = canAllSpace;
}

bool JBAWndTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                    ppd_file_s* ppd) {
    // Runs ahead of the base initialisation so that the base starts with the limits that fit the
    // panel type.
    InitializeCtrlFormatForPanel();
    return TextEditCtrlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
}

bool JBAWndTextEditCtrlTRAV::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                      ppd_file_s* ppd) {
    InitializeCtrlFormatForPanel();
    return TextEditCtrlTRAVWatermark::ReInitializeCtrl_withPPD(bundle, ppd);
}

bool JBAWndTextEditCtrlTRAV::InitializeCtrlFormatForPanel() {
    const JBAPanelState* panel = PanelStateOf(*this);
    // A field outside a job-accounting panel, or one without a widget to read the tag from, keeps
    // the limits it was created with.
    if (panel != nullptr && panel->getPDEType() >= 5 && panel->getPDEType() <= 7 && ControlPtr &&
        isPasswordTag(platform::ui::tagOf(*ControlPtr))) {
        limits_.minimumWidth = kLongPasswordMinimum;
        limits_.maximumWidth = kLongPasswordMaximum;
        filter_.errorMessageKey = kLongPasswordMessage;
    }
    return true;
}

bool JBAWndTextEditCtrlTRAV::ToValidate() {
    // Constrained and hidden fields are left out of validation, so a value the user cannot correct
    // does not hold the window open.
    if (constrainCount() > 0 || hideCount() > 0) return false;
    return GetValueFromUI() != nullptr;
}

bool JBAWndTextEditCtrlTRAV::WidthWithinLimits() {
    const std::uint32_t width = GetDataBlkSize();
    // Both ends count as valid: with the limits 4 and 12, widths 4 and 12 pass while 3 and 13 show
    // the message.
    if (width >= limits_.minimumWidth && width <= limits_.maximumWidth) return true;
    ShowErrMsg();
    return false;
}

bool JBAWndTextEditCtrlTRAV::InvalidateData() {
    if (!ToValidate()) return true;
    const std::string_view shown = BlockText(GetValueFromUIDataBlk());
    // A lone space is refused here unless bCanAllSpace is set; " a" and an empty text go on to the
    // base check.
    if (!bCanAllSpace && !shown.empty() && spacesOnly(shown)) {
        ShowErrMsg();
        return false;
    }
    return TextEditCtrlTRAVWatermark::InvalidateData();
}

bool JBAWndTextEditCtrlTRAV::SetValueToPreference() {
    // Reports success without writing, so hiding a field leaves its remembered value as it was.
    if (IsHidden()) return true;
    return IsPasswordField(*this) ? StorePassword(false)
                                  : TextEditCtrlTRAVWatermark::SetValueToPreference();
}

bool JBAWndTextEditCtrlTRAV::SetValueToPreferenceWithPrinterSettings() {
    if (IsHidden()) return true;
    return IsPasswordField(*this)
               ? StorePassword(true)
               : TextEditCtrlTRAVWatermark::SetValueToPreferenceWithPrinterSettings();
}

bool JBAWndTextEditCtrlTRAV::GetValueFromPreference() {
    return IsPasswordField(*this) ? ReadPassword(false)
                                  : TextEditCtrlTRAVWatermark::GetValueFromPreference();
}

bool JBAWndTextEditCtrlTRAV::GetValueFromPreferenceWithPrinterSettings() {
    return IsPasswordField(*this)
               ? ReadPassword(true)
               : TextEditCtrlTRAVWatermark::GetValueFromPreferenceWithPrinterSettings();
}

bool JBAWndTextEditCtrlTRAV::StorePassword(bool withPrinterSettings) {
    return StoreFieldPassword(*this, withPrinterSettings, "JBAPDE");
}

bool JBAWndTextEditCtrlTRAV::ReadPassword(bool withPrinterSettings) {
    // Without a preference key there is nothing to load, which counts as success; a key without a
    // control block to fill counts as failure.
    if (accessInfo() == nullptr || accessInfo()->preferenceKey == nullptr) return true;
    if (GetControlBlkPtr() == nullptr) return false;
    return ReadFieldPassword(*this, withPrinterSettings, "JBAPDE");
}

bool JBAWndTextEditCtrlTRAV::SummaryModeApplies() const {
    const JBAWindowState* window = WindowStateOf(*this);
    const JBAPanelState* panel = window != nullptr ? window->jbaPanel() : nullptr;
    if (panel == nullptr) return false;
    const int mode = panel->getAccountMode();
    // The window needs no null test here, because a panel could be found only through it. Mode -1,
    // a panel without the mode pop-up, gives false.
    return (mode == 0 || mode == 1) && !window->getbEnterUserDetails();
}

bool JBAWndTextEditCtrlTRAV::ToGetSummaryText() {
    return !IsHidden() && titletextRef != nullptr && SummaryModeApplies();
}

int JBAWndTextEditCtrlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                      platform::PlistValue::Array& order) {
    // The result is 0 whether or not an entry is added, so callers must look at the dictionary and
    // the order array instead.
    if (!ToGetSummaryText() || GetControlBlkPtr() == nullptr) return 0;
    const BasePrintPanelTRAVWatermark* window = GetParentPanel();
    if (window == nullptr || !window->GetPDEBundleRef()) return 0;
    const std::string title = LocalizedControlText(*window->GetPDEBundleRef(), titletextRef,
                                                   LocalizeTableName.value_or(""));
    const std::string_view value = BlockText(GetControlBlkPtr());
    std::string shown;
    if (IsPasswordField(*this)) {
        // One halfwidth middle dot per character: no character of the password is shown.
        for (std::size_t at = 0; at < value.size(); ++at) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped. A two-byte C3
            // A9 therefore adds one dot: C3 counts, A9 does not.
            if ((static_cast<unsigned char>(value[at]) & 0xC0) != 0x80) shown += "\xEF\xBD\xA5";
        }
    } else {
        shown = value;
    }
    // An entry with the same title is replaced, and the title goes into the order array as well,
    // since the dictionary does not record the sequence of the entries.
    SetSummaryEntry(summary, title, platform::PlistValue::string(shown));
    order.push_back(platform::PlistValue::string(title));
    return 0;
}

bool JBAWndUserIDTextEditCtrlTRAV::InvalidateData() {
    // The width is tested first and a failure returns at once, so the user gets one message and
    // not a second one about spaces.
    if (ToValidate() && !WidthWithinLimits()) return false;
    return JBAWndTextEditCtrlTRAV::InvalidateData();
}

bool JBAWndUserIDTextEditCtrlTRAV::ToGetSummaryText() {
    const JBAWindowState* window = WindowStateOf(*this);
    // The opposite of the test in JBAWndLoginTECtrlTRAV: the login-name choice lets either the
    // typed ID or the login name into the summary, not both.
    return SummaryModeApplies() && window != nullptr && !window->getbUseLoginNameSelect();
}

void JBAWndLoginTECtrlTRAV::
    JBAWndLoginTECtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* titleKey, bool canAllSpace) {
    JBAWndTextEditCtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
        field, ini, constrain, info, std::move(user), filter, titleKey, canAllSpace);
    // Must follow the creation, which copies the ini record into limits_ and would overwrite the
    // login name in its texts.
    SetLoginName(CurrentLoginName());
}

void JBAWndLoginTECtrlTRAV::SetLoginName(const std::optional<std::string>& loginName) {
    SetLoginNameTexts(limits_, loginName, filter_);
}

bool JBAWndLoginTECtrlTRAV::ToGetSummaryText() {
    const JBAWindowState* window = WindowStateOf(*this);
    return SummaryModeApplies() && window != nullptr && window->getbUseLoginNameSelect();
}

bool JBAInputWndTextEditCtrlTRAV::SetValueToPreference() { return StoreInputValue(false); }

bool JBAInputWndTextEditCtrlTRAV::SetValueToPreferenceWithPrinterSettings() {
    return StoreInputValue(true);
}

bool JBAInputWndTextEditCtrlTRAV::StoreInputValue(bool withPrinterSettings) {
    JBAPanelState* panel = PanelStateOf(*this);
    if (panel != nullptr) {
        const int mode = panel->getAccountMode();
        const JBAWindowState* settings = panel->settingsWindowOfMode();
        // A settings window that does not display previous values, with no customised prompt,
        // leaves nothing to remember, so the typed value is skipped and success reported. A
        // customised prompt, another mode or a missing panel lets the storing go on.
        if ((mode == 0 || mode == 1) && settings != nullptr && !settings->getbDisplayPrevious() &&
            !panel->checkIsCostomizeUserPromptExist())
            return true;
    }
    if (accessInfo() == nullptr || accessInfo()->preferenceKey == nullptr) return true;
    if (GetControlBlkPtr() == nullptr) return false;
    // This path does not pass through the IsHidden test of JBAWndTextEditCtrlTRAV, so a hidden
    // input field is stored too.
    if (IsPasswordField(*this)) return StorePassword(withPrinterSettings);
    // The current user's store, without the administrator test.
    return withPrinterSettings
               ? TextEditCtrlTRAVWatermark::SetValueToPreferenceWithPrinterSettings()
               : TextEditCtrlTRAVWatermark::SetValueToPreference();
}

// The input window's OK button calls this just before InvalidateData, which adds the width limits
// to the test for spaces. A field that is not validated passes.
bool JBAInputWndTextEditCtrlExtTRAV::PreInvalidateData() {
    if (!ToValidate()) return true;
    return WidthWithinLimits();
}

}  // namespace trav::TRAV_BUILD
