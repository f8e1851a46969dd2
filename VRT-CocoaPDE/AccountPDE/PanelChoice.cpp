// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"

#include <cups/ppd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "VRT-CocoaPDE/AccountPDE/ProductTables.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "platform/ui/window/Layout.h"

namespace account {
namespace {

// A null PPD and a missing attribute both give null, so callers need one test. The text belongs to
// the PPD and lives no longer than it does.
const char* attributeValue(ppd_file_s* ppd, const char* keyword) {
    const ppd_attr_s* attribute =
        ppd != nullptr ? trav::ppdFindAttr_ALT(ppd, keyword, nullptr) : nullptr;
    return attribute != nullptr ? attribute->value : nullptr;
}

// The error_code overload makes a missing folder or an unreadable path count as no page, where the
// plain overload could throw.
bool bundleHasHelpPage(const platform::BundleInfo& bundle, const std::string& page) {
    std::error_code error;
    return std::filesystem::is_regular_file(
        std::filesystem::path(bundle.path) / "Contents/Resources/Help" / (page + ".htm"), error);
}

}  // namespace

// A missing or empty attribute names no file and so counts as readable. Otherwise the file is
// opened for reading as a trial and closed at once.
bool ConstraintCacheReadable(ppd_file_s* ppd) {
    const char* value = attributeValue(ppd, "ZRXCDFSetting");
    if (value == nullptr || *value == '\0') return true;
    return std::ifstream(value).good();
}

// The default is to load: a PPD without the attribute gives true, and so does "false" in lower
// case, because the comparison is exact.
bool CheckLoadCondition(ppd_file_s* ppd, const char* keyword) {
    const char* value = attributeValue(ppd, keyword);
    return value == nullptr || std::strcmp(value, "False") != 0;
}

// Here a missing attribute gives false, the opposite default to CheckLoadCondition.
bool CheckDeviceModelFromPPD(ppd_file_s* ppd, const char* keyword) {
    const char* value = attributeValue(ppd, keyword);
    return value != nullptr && std::strcmp(value, "Selvane") == 0;
}

namespace {

// What tells one panel of the plug-in from the other.
struct PanelKeys {
    const char* enableKey;
    // The base keyword; ChoosePanel adapts it to the PPD before looking it up.
    const char* settingsKey;
    const char* nibPrefix;
    const char* helpPrefix;
    // The product type of a product name; none for a name the panel's table lacks.
    std::optional<std::int32_t> (*productType)(const std::string& product);
};

std::optional<std::int32_t> jobAccountingType(const std::string& product) {
    return TypeOfProduct(getJBAProductInfoPtr(), getJBAProductInfoCont(), product);
}

std::optional<std::int32_t> printType(const std::string& product) {
    return TypeOfProduct(getPTProductInfoPtr(), getPTProductInfoCont(), product);
}

// The settings value carries two names: part 0 is the product, which gives the layout, and part 1
// gives the help page. For the print-type panel, product "X" leads to layout "ZRPrintType_X".
std::optional<JobAccountingPanelChoice> ChoosePanel(
    ppd_file_s* ppd, const std::optional<platform::BundleInfo>& bundle, const PanelKeys& keys) {
    if (ppd == nullptr || !CheckLoadCondition(ppd, keys.enableKey)) return std::nullopt;
    char keyword[100] = {};
    trav::FixPPDKeywordAccordingToType(ppd, keys.settingsKey, keyword, sizeof keyword);
    const char* value = attributeValue(ppd, keyword);
    if (value == nullptr) return std::nullopt;
    const std::string product = trav::GetAppResourceName(value, 0);
    const auto nib = trav::GetAppFullResourceName(product, 0, keys.nibPrefix, keys.helpPrefix);
    const auto help = trav::GetAppFullResourceName(trav::GetAppResourceName(value, 1), 1,
                                                   keys.nibPrefix, keys.helpPrefix);
    // The order matters: nib, help and bundle must be known to hold a value before the later tests
    // dereference them.
    if (!nib || !help || !bundle || !platform::ui::hasLayout(*nib) ||
        !bundleHasHelpPage(*bundle, *help))
        return std::nullopt;
    JobAccountingPanelChoice choice{0, false, *nib, *help};
    // A product missing from the table still gets its panel, with type 0. "ZRDeviceModel" is not
    // consulted then, so otherDriverFamily stays false.
    if (const auto type = keys.productType(product)) {
        choice.panelType = *type;
        choice.otherDriverFamily = CheckDeviceModelFromPPD(ppd, "ZRDeviceModel");
    }
    return choice;
}

}  // namespace

std::optional<JobAccountingPanelChoice> ChooseJobAccountingPanel(
    ppd_file_s* ppd, const std::optional<platform::BundleInfo>& bundle) {
    return ChoosePanel(
        ppd, bundle,
        {"ZRXEnableAccounting", "ZRXAccountingSettings", "ZRPrintJBA_", "JBA_", jobAccountingType});
}

std::optional<JobAccountingPanelChoice> ChoosePrintTypePanel(
    ppd_file_s* ppd, const std::optional<platform::BundleInfo>& bundle) {
    return ChoosePanel(ppd, bundle,
                       {"ZRXEnablePrintType", "ZRXPrintTypeSettings", "ZRPrintType_",
                        "SelectJobType_", printType});
}

}  // namespace account
