#include "VRT-CocoaPDE/AccountPDE/JBATextFields.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "VRT-CocoaPDE/TRAVFramework/InputFilters.h"
#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/keychain/Keychain.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {
namespace {

namespace keychain = platform::keychain;
namespace print = platform::print;

constexpr std::int32_t kLongPasswordMinimum = 1, kLongPasswordMaximum = 128;
constexpr int kPasswordTags[] = {2009, 3009, 4008};
constexpr char kLongPasswordMessage[] = "Warning36";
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

std::optional<std::string> processLoginName() {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr)
        return std::nullopt;
    return std::string(found->pw_name);
}

}  // namespace

const TextEditIniData kJBAUserIDIni = {"", "", 1, 32};
const TextEditIniData kJBALoginIni = {"", "", 1, 32};
const TextEditIniData kJBAPasswordIni = {"", "", 4, 12};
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
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
        field, ini != nullptr ? &limits_ : nullptr, constrain, info, std::move(user),
        filter != nullptr ? &filter_ : nullptr);
    titletextRef = titleKey;
    bCanAllSpace = canAllSpace;
}

bool JBAWndTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                    ppd_file_s* ppd) {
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
    if (panel != nullptr && panel->getPDEType() >= 5 && panel->getPDEType() <= 7 && ControlPtr &&
        isPasswordTag(platform::ui::tagOf(*ControlPtr))) {
        limits_.minimumWidth = kLongPasswordMinimum;
        limits_.maximumWidth = kLongPasswordMaximum;
        filter_.errorMessageKey = kLongPasswordMessage;
    }
    return true;
}

bool JBAWndTextEditCtrlTRAV::ToValidate() {
    if (constrainCount() > 0 || hideCount() > 0) return false;
    return GetValueFromUI() != nullptr;
}

bool JBAWndTextEditCtrlTRAV::WidthWithinLimits() {
    const std::uint32_t width = GetDataBlkSize();
    if (width >= limits_.minimumWidth && width <= limits_.maximumWidth) return true;
    ShowErrMsg();
    return false;
}

bool JBAWndTextEditCtrlTRAV::InvalidateData() {
    if (!ToValidate()) return true;
    const std::string_view shown = BlockText(GetValueFromUIDataBlk());
    if (!bCanAllSpace && !shown.empty() && spacesOnly(shown)) {
        ShowErrMsg();
        return false;
    }
    return TextEditCtrlTRAVWatermark::InvalidateData();
}

bool JBAWndTextEditCtrlTRAV::IsPassword() const {
    return accessInfo() != nullptr && accessInfo()->kind == kAccessKindPassword;
}

bool JBAWndTextEditCtrlTRAV::SetValueToPreference() {
    if (IsHidden()) return true;
    return IsPassword() ? StorePassword(false) : TextEditCtrlTRAVWatermark::SetValueToPreference();
}

bool JBAWndTextEditCtrlTRAV::SetValueToPreferenceWithPrinterSettings() {
    if (IsHidden()) return true;
    return IsPassword() ? StorePassword(true)
                        : TextEditCtrlTRAVWatermark::SetValueToPreferenceWithPrinterSettings();
}

bool JBAWndTextEditCtrlTRAV::GetValueFromPreference() {
    return IsPassword() ? ReadPassword(false) : TextEditCtrlTRAVWatermark::GetValueFromPreference();
}

bool JBAWndTextEditCtrlTRAV::GetValueFromPreferenceWithPrinterSettings() {
    return IsPassword() ? ReadPassword(true)
                        : TextEditCtrlTRAVWatermark::GetValueFromPreferenceWithPrinterSettings();
}

namespace {

// The keychain item of a password field: service the per-printer key, account the field's
// preference user.
struct PasswordItem {
    std::string service;
    std::string account;
};

std::optional<PasswordItem> passwordItem(const BaseControlTRAVWatermark& field) {
    const BasePrintPanelTRAVWatermark* window = field.GetParentPanel();
    if (window == nullptr || field.accessInfo() == nullptr) return std::nullopt;
    const std::string* printer = window->GetCurrentPrinterString();
    std::string service;
    if (!CreateKeyWithCurrentPrinter(
            field.accessInfo()->preferenceKey,
            printer != nullptr ? std::optional<std::string_view>(*printer) : std::nullopt,
            &service))
        return std::nullopt;
    return PasswordItem{std::move(service), field.preferenceUser()};
}

// Adds or replaces the item; an empty password removes it.
std::int32_t keepInKeychain(const PasswordItem& item, std::string_view password) {
    keychain::Keychain& store = keychain::defaultKeychain();
    if (password.empty()) {
        const std::int32_t status = store.deleteGenericPassword(item.service, item.account);
        return status == keychain::errSecItemNotFound ? keychain::errSecSuccess : status;
    }
    std::int32_t status = store.addGenericPassword(item.service, item.account, password);
    if (status == keychain::errSecDuplicateItem)
        status = store.modifyGenericPassword(item.service, item.account, password);
    return status;
}

// A clear value an earlier version left under the per-printer key; removed from its store.
std::optional<std::string> takeClearValue(const PasswordItem& item, print::PMPrintSettings settings,
                                          bool withPrinterSettings) {
    if (withPrinterSettings) {
        const std::string* value = settings != nullptr ? settings->find(item.service) : nullptr;
        if (value == nullptr) return std::nullopt;
        std::string clear = *value;
        print::PMPrintSettingsSetValue(settings, item.service, std::nullopt, false);
        return clear;
    }
    const auto stored =
        platform::CFPreferencesCopyValue(item.service, platform::kCFPreferencesAnyApplication,
                                         item.account, platform::kCFPreferencesCurrentHost);
    if (!stored || stored->asString() == nullptr) return std::nullopt;
    std::string clear = *stored->asString();
    platform::CFPreferencesSetValue(item.service, std::nullopt,
                                    platform::kCFPreferencesAnyApplication, item.account,
                                    platform::kCFPreferencesCurrentHost);
    platform::CFPreferencesSynchronize(platform::kCFPreferencesAnyApplication, item.account,
                                       platform::kCFPreferencesCurrentHost);
    return clear;
}

void logUnremembered(const char* call, std::int32_t status) {
    // Never the password; only that it was not remembered.
    std::fprintf(stderr, "JBAPDE : password not remembered (%s %d)\n", call, status);
}

}  // namespace

bool JBAWndTextEditCtrlTRAV::StorePassword(bool withPrinterSettings) {
    if (accessInfo() == nullptr || accessInfo()->preferenceKey == nullptr) return true;
    if (GetControlBlkPtr() == nullptr) return false;
    const auto item = passwordItem(*this);
    if (!item) return false;
    // Any clear value of an earlier version goes in any case.
    if (auto clear = takeClearValue(*item, GetParentPanel()->GetCurrentPMPrintSettings(),
                                    withPrinterSettings)) {
        mfp::secureWipe(clear->data(), clear->size());
    }
    const std::int32_t status = keepInKeychain(*item, BlockText(GetControlBlkPtr()));
    // An unreachable keychain leaves the password unremembered; the print goes on.
    if (status != keychain::errSecSuccess) logUnremembered("store", status);
    return true;
}

bool JBAWndTextEditCtrlTRAV::ReadPassword(bool withPrinterSettings) {
    if (accessInfo() == nullptr || accessInfo()->preferenceKey == nullptr) return true;
    if (GetControlBlkPtr() == nullptr) return false;
    const auto item = passwordItem(*this);
    if (!item) return false;
    keychain::SecretText password;
    const std::int32_t status =
        keychain::defaultKeychain().findGenericPassword(item->service, item->account, &password);
    std::optional<std::string> clear =
        takeClearValue(*item, GetParentPanel()->GetCurrentPMPrintSettings(), withPrinterSettings);
    bool read = false;
    if (status == keychain::errSecSuccess) {
        read = ConvertFromPreferenceString(password.c_str());
    } else if (clear && clear->size() < kTextBlockSize) {
        read = ConvertFromPreferenceString(clear->c_str());
        const std::int32_t moved = keepInKeychain(*item, *clear);
        if (moved != keychain::errSecSuccess) logUnremembered("move", moved);
    }
    if (clear) mfp::secureWipe(clear->data(), clear->size());
    return read;
}

bool JBAWndTextEditCtrlTRAV::SummaryModeApplies() const {
    const JBAWindowState* window = WindowStateOf(*this);
    const JBAPanelState* panel = window != nullptr ? window->jbaPanel() : nullptr;
    if (panel == nullptr) return false;
    const int mode = panel->getAccountMode();
    return (mode == 0 || mode == 1) && !window->getbEnterUserDetails();
}

bool JBAWndTextEditCtrlTRAV::ToGetSummaryText() {
    return !IsHidden() && titletextRef != nullptr && SummaryModeApplies();
}

int JBAWndTextEditCtrlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                      platform::PlistValue::Array& order) {
    if (!ToGetSummaryText() || GetControlBlkPtr() == nullptr) return 0;
    const BasePrintPanelTRAVWatermark* window = GetParentPanel();
    if (window == nullptr || !window->GetPDEBundleRef()) return 0;
    const std::string title = LocalizedControlText(*window->GetPDEBundleRef(), titletextRef,
                                                   LocalizeTableName.value_or(""));
    const std::string_view value = BlockText(GetControlBlkPtr());
    std::string shown;
    if (IsPassword()) {
        // One halfwidth middle dot per character: no character of the password is shown.
        for (std::size_t at = 0; at < value.size(); ++at) {
            if ((static_cast<unsigned char>(value[at]) & 0xC0) != 0x80) shown += "\xEF\xBD\xA5";
        }
    } else {
        shown = value;
    }
    SetSummaryEntry(summary, title, platform::PlistValue::string(shown));
    order.push_back(platform::PlistValue::string(title));
    return 0;
}

bool JBAWndUserIDTextEditCtrlTRAV::InvalidateData() {
    if (ToValidate() && !WidthWithinLimits()) return false;
    return JBAWndTextEditCtrlTRAV::InvalidateData();
}

bool JBAWndUserIDTextEditCtrlTRAV::ToGetSummaryText() {
    const JBAWindowState* window = WindowStateOf(*this);
    return SummaryModeApplies() && window != nullptr && !window->getbUseLoginNameSelect();
}

void JBAWndLoginTECtrlTRAV::
    JBAWndLoginTECtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* titleKey, bool canAllSpace) {
    JBAWndTextEditCtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
        field, ini, constrain, info, std::move(user), filter, titleKey, canAllSpace);
    SetLoginName(processLoginName());
}

void JBAWndLoginTECtrlTRAV::SetLoginName(const std::optional<std::string>& loginName) {
    std::string name = kUnknownUser;
    if (loginName && validateInput(*loginName, filter_)) {
        // Cut at the last whole character within the byte limit.
        name = comKorvalenNdLoomfieldScannerMRVStringUtility::
                   stringByLimitString_numberOfUtf8ByteMaxLength(*loginName, kLoginNameBytes)
                       .value_or(kUnknownUser);
    }
    std::memset(limits_.firstText, 0, sizeof limits_.firstText);
    std::memset(limits_.defaultText, 0, sizeof limits_.defaultText);
    std::memcpy(limits_.firstText, name.data(),
                std::min(name.size(), sizeof limits_.firstText - 1));
    std::memcpy(limits_.defaultText, name.data(),
                std::min(name.size(), sizeof limits_.defaultText - 1));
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
        if ((mode == 0 || mode == 1) && settings != nullptr && !settings->getbDisplayPrevious() &&
            !panel->checkIsCostomizeUserPromptExist())
            return true;
    }
    if (accessInfo() == nullptr || accessInfo()->preferenceKey == nullptr) return true;
    if (GetControlBlkPtr() == nullptr) return false;
    if (IsPassword()) return StorePassword(withPrinterSettings);
    // The current user's store, without the administrator test.
    return withPrinterSettings
               ? TextEditCtrlTRAVWatermark::SetValueToPreferenceWithPrinterSettings()
               : TextEditCtrlTRAVWatermark::SetValueToPreference();
}

bool JBAInputWndTextEditCtrlExtTRAV::PreInvalidateData() {
    if (!ToValidate()) return true;
    return WidthWithinLimits();
}

}  // namespace trav::TRAV_BUILD
