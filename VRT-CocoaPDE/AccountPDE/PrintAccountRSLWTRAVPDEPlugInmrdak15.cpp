/*
 * Offers the print dialog up to two account panels and keeps exceptions from the dialog's panel
 * calls out of the host. initWithBundle stores the bundle in the process-wide slot behind
 * pluginBundle(), which accountBundle falls back on when no loaded bundle has the identifier.
 * PDEPanelsForType_withHostInfo then lets the PPD and that bundle decide which panels apply, and
 * makePanel builds each one with its product type and driver family already set. Each panel sits
 * in a GuardedPanel, which forwards the dialog's calls and answers with a fixed fallback when one
 * throws.
 */
#include "VRT-CocoaPDE/AccountPDE/PrintAccountRSLWTRAVPDEPlugInmrdak15.h"

#include "VRT-CocoaPDE/AccountPDE/JBARSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/AccountPDE/PrintTypeRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/PlugInIdentity.h"

namespace account {
namespace {

namespace print = platform::print;
using trav::TRAV_BUILD::JBARSLWTRAVPDEmrdak15;
using trav::TRAV_BUILD::PrintTypeRSLWTRAVPDEmrdak15;

// What the print dialog calls; nothing is thrown back into the host.
template <class Panel>
class GuardedPanel final : public print::PDEPanel {
public:
    GuardedPanel(print::PDEPluginCallback* host, std::string kind)
        : panel_(host), kind_(std::move(kind)) {}
    // The body runs before panel_ is destroyed, so terminate() still works on a whole panel.
    ~GuardedPanel() override { panel_.terminate(); }

    Panel& panel() { return panel_; }

    QWidget* panelView() override {
        return guarded([&] { return panel_.panelView(); }, static_cast<QWidget*>(nullptr));
    }
    std::string panelName() override {
        return guarded([&] { return panel_.panelName(); }, std::string("no translation"));
    }
    std::string panelKind() override { return kind_; }
    void willShow() override {
        // willShow returns nothing, but guarded needs a result to return; the comma expression
        // supplies a dummy one.
        guarded([&] { return panel_.willShow(), true; }, false);
    }
    bool shouldPrint() override {
        // A panel that failed cannot confirm its details: the print stops.
        return guarded([&] { return panel_.shouldPrint(); }, false);
    }
    bool shouldShowHelp() override {
        return guarded([&] { return panel_.shouldShowHelp(); }, true);
    }
    // The error argument is left untouched, so a failure shows only in the false result.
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
    // Result is deduced from the fallback alone and the call's value is converted to it. That is
    // why panelView casts its nullptr to QWidget*.
    template <class Call, class Result>
    static Result guarded(Call call, Result failed) {
        try {
            return call();
        } catch (...) {
            return failed;
        }
    }

    Panel panel_;
    std::string kind_;
};

template <class Panel>
std::unique_ptr<print::PDEPanel> makePanel(print::PDEPluginCallback* host, const char* kind,
                                           const JobAccountingPanelChoice& choice) {
    auto panel = std::make_unique<GuardedPanel<Panel>>(host, kind);
    // These values must be in place before the dialog asks for the view, because the print-type
    // panel picks its layout by the product type.
    panel->panel().setFirstInitialize(true);
    panel->panel().setPDEType(choice.panelType);
    panel->panel().setIsVRTPDFDriver(choice.otherDriverFamily);
    return panel;
}

// The bundle of this plug-in's identifier: a loaded one, else the one the dialog handed over.
std::optional<platform::BundleInfo> accountBundle() {
    if (auto loaded = trav::BundleWithIdentifier(kAccountBundleIdentifier)) return loaded;
    if (pluginBundle() && pluginBundle()->identifier == kAccountBundleIdentifier)
        return pluginBundle();
    return std::nullopt;
}

}  // namespace

// The slot is a function-local static, so it is created at first use and does not depend on the
// initialization order of other globals.
std::optional<platform::BundleInfo>& pluginBundle() {
    static std::optional<platform::BundleInfo> bundle;
    return bundle;
}

bool PrintAccountRSLWTRAVPDEPlugInmrdak15::initWithBundle(const platform::BundleInfo& bundle) {
    // The first bundle wins; a later call leaves it as it is and still reports success.
    if (!pluginBundle()) pluginBundle() = bundle;
    return true;
}

std::optional<std::vector<std::unique_ptr<print::PDEPanel>>>
PrintAccountRSLWTRAVPDEPlugInmrdak15::PDEPanelsForType_withHostInfo(
    const std::string& type, print::PDEPluginCallback* host) {
    try {
        // host is tested before ppdFile() is called on it; both panel choices below need a PPD.
        if (type != print::kPDEDialogType || host == nullptr || host->ppdFile() == nullptr)
            return std::nullopt;
        std::vector<std::unique_ptr<print::PDEPanel>> panels;
        const auto bundle = accountBundle();
        // When both panels apply, job accounting comes before print type in the list.
        if (const auto choice = ChooseJobAccountingPanel(host->ppdFile(), bundle))
            panels.push_back(makePanel<JBARSLWTRAVPDEmrdak15>(
                host, "com.korvalen.nd.trav15.pde.AccountKind", *choice));
        if (const auto choice = ChoosePrintTypePanel(host->ppdFile(), bundle))
            panels.push_back(makePanel<PrintTypeRSLWTRAVPDEmrdak15>(
                host, "com.korvalen.nd.trav15.pde.PrintTypeKind", *choice));
        // No panel is reported as no value, not as an empty list.
        if (panels.empty()) return std::nullopt;
        return panels;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace account
