// The plug-in's principal class: one fax panel for every printer whose PPD names the plug-in.
#pragma once

#include <optional>

#include "platform/print/PDEPlugIn.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

class DirectFaxPdePlugin : public platform::print::PDEPlugIn {
public:
    // Keeps the first bundle it is given.
    bool initWithBundle(const platform::BundleInfo& bundle) override;
    // One new panel for the print dialog's type, an empty list for any other; none when the
    // panel cannot be made.
    std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
    PDEPanelsForType_withHostInfo(const std::string& type,
                                  platform::print::PDEPluginCallback* host) override;

private:
    std::optional<platform::BundleInfo> theBundle;
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
