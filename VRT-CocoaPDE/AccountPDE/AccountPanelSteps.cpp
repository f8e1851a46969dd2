// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/AccountPDE/AccountPanelSteps.h"

#include <cups/ppd.h>

#include <cstdio>

#include "VRT-CocoaPDE/AccountPDE/JBAState.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/bundle/BundleResources.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {
namespace {

namespace print = platform::print;

// The last system whose per-printer values live in the system preferences.
constexpr std::int32_t kLastSystemPreferencesVersion = 0x106F;

}  // namespace

QWidget* LoadPanelLayout(BasePrintPanelTRAVWatermark& panel, platform::ui::NibOwner& owner,
                         const char* nibName, const char* logName, const char* caller) {
    // The top-level objects are checked as well as the load's result, because both the count and
    // the window below are read from them.
    if (!panel.loadNibNamed_owner(nibName, &owner) || !panel.topLevelObjects()) return nullptr;
    // The 1 stands for the window itself, which is held apart from the kept objects: three kept
    // objects log 4.
    std::fprintf(stderr, "%s : %s - %d\n", logName, caller,
                 static_cast<int>(1 + panel.topLevelObjects()->kept.size()));
    // The caller borrows this pointer; the panel's top-level objects go on owning the window.
    return panel.topLevelObjects()->window.get();
}

QWidget* FindTagged(QWidget* view, int tag) {
    return view != nullptr ? platform::ui::findViewWithTag(*view, tag) : nullptr;
}

ppd_file_s* HostPPD(const BasePrintPanelTRAVWatermark& panel) {
    print::PDEPluginCallback* host = panel.GetCurrentPDECallbackObj();
    return host != nullptr ? host->ppdFile() : nullptr;
}

void CreateFrameworkPanel(BasePrintPanelTRAVWatermark& panel, QWidget* window) {
    // The callback is read before the framework's creation and set again afterwards, so a change
    // made to it during creation does not last.
    print::PDEPluginCallback* host = panel.GetCurrentPDECallbackObj();
    // The qualified name picks the framework's version even when the panel's class overrides it,
    // so an override can use this helper without calling itself.
    panel.BasePrintPanelTRAVWatermark::CreatePanel(window);
    panel.SetCurrentPDECallbackObj(host);
}

void TakeHostsState(BasePrintPanelTRAVWatermark& panel) {
    print::PDEPluginCallback* host = panel.GetCurrentPDECallbackObj();
    if (host == nullptr) return;
    panel.SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
        host->printSettings(), host->ppdFile(), host, host->printSession());
}

// The bound is inclusive: 0x106F still uses the system preferences, 0x1070 the print settings.
bool SystemPreferencesInUse() { return SystemVersion() <= kLastSystemPreferencesVersion; }

// Reading and storing must branch on the same test, or values would be written to one store and
// looked up in the other. The qualified calls again bypass overrides.
int ReadFrameworkValues(BasePrintPanelTRAVWatermark& panel) {
    return SystemPreferencesInUse()
               ? panel.BasePrintPanelTRAVWatermark::GetValueFromPreference()
               : panel.BasePrintPanelTRAVWatermark::GetValueFromPreferenceWithPrinterSettings();
}

int StoreFrameworkValues(BasePrintPanelTRAVWatermark& panel) {
    return SystemPreferencesInUse()
               ? panel.BasePrintPanelTRAVWatermark::SetValueToPreference()
               : panel.BasePrintPanelTRAVWatermark::SetValueToPreferenceWithPrinterSettings();
}

std::optional<std::string> LocalizableTableOf(ppd_file_s* ppd) {
    if (ppd == nullptr) return std::nullopt;
    const ppd_attr_s* index = ppdFindAttr_ALT(ppd, "ZRLocalizableFileIndex", nullptr);
    // An attribute without a value counts as absent. With the value "2" the table is
    // "Localizable2".
    if (index == nullptr || index->value == nullptr) return std::nullopt;
    return std::string("Localizable") + index->value;
}

std::string LocalizedPanelName(const char* key, const std::string& table) {
    const platform::BundleInfo* bundle = ::account::pluginBundlePtr();
    return bundle != nullptr
               ? platform::localizedStringForKey_value_table(*bundle, key, "no translation", table)
               : std::string("no translation");
}

platform::PlistValue::Dictionary PanelSummary(BasePrintPanelTRAVWatermark& panel) {
    platform::PlistValue::Dictionary summary;
    platform::PlistValue::Array order;
    panel.GetSummaryText_orderArray(summary, order);
    // The order goes into the dictionary only once the panel has filled both; it is moved, so it
    // must not be read after this.
    SetSummaryEntry(summary, std::string(print::kSummaryDisplayOrder),
                    platform::PlistValue::array(std::move(order)));
    return summary;
}

bool ShowPanelHelp(BaseControlTRAVWatermark* helpButton) {
    if (helpButton == nullptr) return true;
    helpButton->UIEventHandler();
    return false;
}

}  // namespace trav::TRAV_BUILD
