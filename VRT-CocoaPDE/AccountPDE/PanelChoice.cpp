// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"

#include <cups/ppd.h>

#include <cstring>
#include <filesystem>

#include "VRT-CocoaPDE/AccountPDE/JBAProductInfo.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "platform/ui/window/Layout.h"

namespace account {
namespace {

const char* attributeValue(ppd_file_s* ppd, const char* keyword) {
    const ppd_attr_s* attribute =
        ppd != nullptr ? trav::ppdFindAttr_ALT(ppd, keyword, nullptr) : nullptr;
    return attribute != nullptr ? attribute->value : nullptr;
}

bool bundleHasHelpPage(const platform::BundleInfo& bundle, const std::string& page) {
    std::error_code error;
    return std::filesystem::is_regular_file(
        std::filesystem::path(bundle.path) / "Contents/Resources/Help" / (page + ".htm"), error);
}

}  // namespace

bool CheckLoadCondition(ppd_file_s* ppd, const char* keyword) {
    const char* value = attributeValue(ppd, keyword);
    return value == nullptr || std::strcmp(value, "False") != 0;
}

bool CheckDeviceModelFromPPD(ppd_file_s* ppd, const char* keyword) {
    const char* value = attributeValue(ppd, keyword);
    return value != nullptr && std::strcmp(value, "Selvane") == 0;
}

std::optional<JobAccountingPanelChoice> ChooseJobAccountingPanel(
    ppd_file_s* ppd, const std::optional<platform::BundleInfo>& bundle) {
    if (ppd == nullptr || !CheckLoadCondition(ppd, "ZRXEnableAccounting")) return std::nullopt;
    char keyword[100] = {};
    trav::FixPPDKeywordAccordingToType(ppd, "ZRXAccountingSettings", keyword, sizeof keyword);
    const char* value = attributeValue(ppd, keyword);
    if (value == nullptr) return std::nullopt;
    const std::string product = trav::GetAppResourceName(value, 0);
    const auto nib = trav::GetAppFullResourceName(product, 0, "ZRPrintJBA_", "JBA_");
    const auto help =
        trav::GetAppFullResourceName(trav::GetAppResourceName(value, 1), 1, "ZRPrintJBA_", "JBA_");
    if (!nib || !help || !bundle || !platform::ui::hasLayout(*nib) ||
        !bundleHasHelpPage(*bundle, *help))
        return std::nullopt;
    JobAccountingPanelChoice choice{0, false, *nib, *help};
    const JBAProductInfo* rows = getJBAProductInfoPtr();
    for (int row = 0; row < getJBAProductInfoCont(); ++row) {
        if (product == rows[row].productName) {
            choice.panelType = rows[row].panelType;
            choice.otherDriverFamily = CheckDeviceModelFromPPD(ppd, "ZRDeviceModel");
            break;
        }
    }
    return choice;
}

}  // namespace account
