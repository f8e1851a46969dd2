/*
 * Decides whether the print dialog gets an image-options panel for the current printer. The bundle
 * passed to initWithBundle is kept for the whole process, and PDEPanelsForType_withHostInfo later
 * searches it. That method reads the settings attribute from the host's PPD, splits its value into
 * an interface part and a help part, and builds a resource name from each. A panel is made only
 * when both resources are found; otherwise the dialog gets an empty result.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEPluginmrdak15.h"

#include <cups/ppd.h>

#include <array>
#include <filesystem>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsLayouts.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "platform/bundle/BundleResources.h"

namespace trav::TRAV_BUILD {
namespace {

constexpr char kSettingsKeyword[] = "ZRXImageOptionsSettings";
constexpr char kInterfacePrefix[] = "ZRImageOptions_";
constexpr char kHelpPrefix[] = "Graphics_";

std::optional<platform::BundleInfo>& pluginBundle() {
    static std::optional<platform::BundleInfo> bundle;
    return bundle;
}

[[maybe_unused]] const bool kLayoutsRegistered = ::imageoptions::RegisterImageOptionsLayouts();

// "<page>.htm" in the bundle's help folder.
bool helpPageExists(const platform::BundleInfo& bundle, const std::string& page) {
    // The page name is derived from the PPD's text, so a name that could lead out of the help
    // folder is refused before it becomes part of a path.
    if (page.empty() || page.find('/') != std::string::npos || page == "." || page == "..") {
        return false;
    }
    const auto folder = platform::pathForResource_ofType(bundle, "Help", "");
    // With an error code given, a failed file lookup yields false instead of an exception.
    std::error_code error;
    return folder && std::filesystem::is_regular_file(*folder + "/" + page + ".htm", error);
}

// The value of the PPD's settings attribute; none without one.
std::optional<std::string> settingsValue(ppd_file_s* ppd) {
    std::array<char, 64> keyword{};
    FixPPDKeywordAccordingToType(ppd, kSettingsKeyword, keyword.data(), keyword.size());
    ppd_attr_t* attr = ppdFindAttr_ALT(ppd, keyword.data(), nullptr);
    if (attr == nullptr || attr->value == nullptr) return std::nullopt;
    return std::string(attr->value);
}

}  // namespace

bool ImageOptionsRSLWTRAVPDEPluginmrdak15::initWithBundle(const platform::BundleInfo& bundle) {
    if (!pluginBundle()) pluginBundle() = bundle;
    return true;
}

std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
ImageOptionsRSLWTRAVPDEPluginmrdak15::PDEPanelsForType_withHostInfo(
    const std::string& type, platform::print::PDEPluginCallback* host) {
    try {
        ppd_file_s* ppd = host ? host->ppdFile() : nullptr;
        const std::optional<platform::BundleInfo>& bundle = pluginBundle();
        if (type != platform::print::kPDEDialogType || ppd == nullptr || !bundle ||
            bundle->identifier != kBundleIdentifier) {
            return std::nullopt;
        }
        const std::optional<std::string> value = settingsValue(ppd);
        if (!value) return std::nullopt;
        // For "Default00-Default00" part 0 is "Default00", which leads to the interface file
        // ZRImageOptions_Default00.nib and the help page Graphics_Default00.htm.
        const std::string interfacePart = GetAppResourceName(*value, 0);
        const auto help =
            GetAppFullResourceName(GetAppResourceName(*value, 1), 1, kInterfacePrefix, kHelpPrefix);
        const auto interface =
            GetAppFullResourceName(interfacePart, 0, kInterfacePrefix, kHelpPrefix);
        if (!help || !interface || !helpPageExists(*bundle, *help) ||
            !platform::pathForResource_ofType(*bundle, *interface, "nib")) {
            return std::nullopt;
        }
        auto panel = std::make_unique<ImageOptionsRSLWTRAVPDEmrdak15>(host, bundle);
        panel->SetFirstOpening();
        // The type is looked up by the short part, such as "Selvane00" for type 4, because the
        // product table's keys have no file prefix.
        panel->SetPDETypeFromInterfacePart(interfacePart);
        std::vector<std::unique_ptr<platform::print::PDEPanel>> panels;
        panels.push_back(std::move(panel));
        return panels;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace trav::TRAV_BUILD

MFP_PDE_PLUGIN_FACTORY(ImageOptionsRSLWTRAVPDEPluginmrdak15,
                       trav::TRAV_BUILD::ImageOptionsRSLWTRAVPDEPluginmrdak15)
