// The image-options plug-in's principal class: it keeps the plug-in's bundle and gives the
// print dialog the panel for a printer whose PPD names the panel's interface file and help
// page, both present in the bundle.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/PDEPlugIn.h"

namespace trav::TRAV_BUILD {

class ImageOptionsRSLWTRAVPDEPluginmrdak15 final : public platform::print::PDEPlugIn {
public:
    static constexpr char kBundleIdentifier[] = "com.korvalen.nd.trav15.pde.ImageOptionsRSLW";

    // Keeps the bundle the first time; later calls change nothing.
    bool initWithBundle(const platform::BundleInfo& bundle) override;
    std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
    PDEPanelsForType_withHostInfo(const std::string& type,
                                  platform::print::PDEPluginCallback* host) override;
};

}  // namespace trav::TRAV_BUILD
