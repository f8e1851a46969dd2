#include "VRT-CocoaPDE/AccountPDE/PrintAccountRSLWTRAVPDEPlugInmrdak15.h"

#include "VRT-CocoaPDE/AccountPDE/JBARSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/TRAVFramework/PlugInIdentity.h"

namespace account {
namespace {

namespace print = platform::print;
using trav::TRAV_BUILD::JBARSLWTRAVPDEmrdak15;

// What the print dialog calls; nothing is thrown back into the host.
class JobAccountingPanel final : public print::PDEPanel {
public:
    explicit JobAccountingPanel(print::PDEPluginCallback* host) : panel_(host) {}
    ~JobAccountingPanel() override { panel_.terminate(); }

    JBARSLWTRAVPDEmrdak15& panel() { return panel_; }

    QWidget* panelView() override {
        return guarded([&] { return panel_.panelView(); }, static_cast<QWidget*>(nullptr));
    }
    std::string panelName() override {
        return guarded([&] { return panel_.panelName(); }, std::string("no translation"));
    }
    std::string panelKind() override { return "com.korvalen.nd.trav15.pde.AccountKind"; }
    bool shouldPrint() override {
        // A panel that failed cannot confirm the accounting details: the print stops.
        return guarded([&] { return panel_.shouldPrint(); }, false);
    }
    bool shouldShowHelp() override {
        return guarded([&] { return panel_.shouldShowHelp(); }, true);
    }
    bool restoreValuesAndReturnError(print::PDEError*) override {
        return guarded([&] { return panel_.restoreValuesAndReturnError(); }, false);
    }
    bool saveValuesAndReturnError(print::PDEError*) override {
        return guarded([&] { return panel_.saveValuesAndReturnError(); }, false);
    }
    std::optional<platform::PlistValue::Dictionary> summaryInfo() override {
        return guarded([&] { return std::optional(panel_.summaryInfo()); },
                       std::optional<platform::PlistValue::Dictionary>());
    }

private:
    template <class Call, class Result>
    static Result guarded(Call call, Result failed) {
        try {
            return call();
        } catch (...) {
            return failed;
        }
    }

    JBARSLWTRAVPDEmrdak15 panel_;
};

// The bundle of this plug-in's identifier: a loaded one, else the one the dialog handed over.
std::optional<platform::BundleInfo> accountBundle() {
    if (auto loaded = trav::BundleWithIdentifier(kAccountBundleIdentifier)) return loaded;
    if (pluginBundle() && pluginBundle()->identifier == kAccountBundleIdentifier)
        return pluginBundle();
    return std::nullopt;
}

}  // namespace

std::optional<platform::BundleInfo>& pluginBundle() {
    static std::optional<platform::BundleInfo> bundle;
    return bundle;
}

bool PrintAccountRSLWTRAVPDEPlugInmrdak15::initWithBundle(const platform::BundleInfo& bundle) {
    if (!pluginBundle()) pluginBundle() = bundle;
    return true;
}

std::optional<std::vector<std::unique_ptr<print::PDEPanel>>>
PrintAccountRSLWTRAVPDEPlugInmrdak15::PDEPanelsForType_withHostInfo(
    const std::string& type, print::PDEPluginCallback* host) {
    try {
        if (type != print::kPDEDialogType || host == nullptr || host->ppdFile() == nullptr)
            return std::nullopt;
        std::vector<std::unique_ptr<print::PDEPanel>> panels;
        const auto choice = ChooseJobAccountingPanel(host->ppdFile(), accountBundle());
        if (choice) {
            auto panel = std::make_unique<JobAccountingPanel>(host);
            panel->panel().setFirstInitialize(true);
            panel->panel().setPDEType(choice->panelType);
            panel->panel().setIsVRTPDFDriver(choice->otherDriverFamily);
            panels.push_back(std::move(panel));
        }
        // The print-type panel follows here once its class is part of the plug-in.
        if (panels.empty()) return std::nullopt;
        return panels;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace account
