// The principal class of the account plug-in: it offers the job-accounting panel where the
// printer's PPD and the bundle's resources allow it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/print/PDEPlugIn.h"

namespace account {

class PrintAccountRSLWTRAVPDEPlugInmrdak15 final : public platform::print::PDEPlugIn {
public:
    bool initWithBundle(const platform::BundleInfo& bundle) override;
    std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
    PDEPanelsForType_withHostInfo(const std::string& type,
                                  platform::print::PDEPluginCallback* host) override;
};

}  // namespace account
