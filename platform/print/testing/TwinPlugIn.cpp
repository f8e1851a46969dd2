// Two test modules built from this file (TWIN_NAME "A" and "B") define the same class names
// and the same static counter; loaded into one process, each must keep its own.
#include <string>

#include "platform/print/PDEPlugIn.h"

namespace twin {

class TwinPanel final : public platform::print::PDEPanel {
public:
    TwinPanel() { ++made; }
    std::string panelName() override {
        return std::string("Twin ") + TWIN_NAME + " " + std::to_string(made);
    }
    std::string panelKind() override { return "com.korvalen.nd.test.TwinKind"; }
    static int made;
};

int TwinPanel::made = 0;

class TwinPlugIn final : public platform::print::PDEPlugIn {
public:
    bool initWithBundle(const platform::BundleInfo&) override { return true; }
    std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
    PDEPanelsForType_withHostInfo(const std::string&,
                                  platform::print::PDEPluginCallback*) override {
        std::vector<std::unique_ptr<platform::print::PDEPanel>> panels;
        panels.push_back(std::make_unique<TwinPanel>());
        return panels;
    }
};

}  // namespace twin

MFP_PDE_PLUGIN_FACTORY(TwinPlugIn, twin::TwinPlugIn)
