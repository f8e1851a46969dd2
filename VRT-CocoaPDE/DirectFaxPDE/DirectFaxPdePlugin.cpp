/*
 * Keeps the bundle handed over at start-up and builds the fax panel on it when the print dialog
 * asks for panels. initWithBundle has to come first, or the panel is made with an empty
 * BundleInfo.
 */
#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdePlugin.h"

#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeInterface.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

bool DirectFaxPdePlugin::initWithBundle(const platform::BundleInfo& bundle) {
    if (!theBundle) theBundle = bundle;
    return true;
}

std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
DirectFaxPdePlugin::PDEPanelsForType_withHostInfo(const std::string& type,
                                                  platform::print::PDEPluginCallback* host) {
    std::vector<std::unique_ptr<platform::print::PDEPanel>> panels;
    if (type != platform::print::kPDEDialogType) return panels;
    // The panel's constructor does real work, so whatever it throws is turned into an empty
    // optional here.
    try {
        panels.push_back(std::make_unique<DirectFaxPdeInterface>(
            host, theBundle.value_or(platform::BundleInfo{})));
    } catch (...) {
        return std::nullopt;
    }
    return panels;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
