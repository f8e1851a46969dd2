// The base of the fax plug-in's panel controller: the plug-in bundle, the dialog's callback
// object and the printer's PPD, the per-printer string table, and a default for every step
// of the dialog's panel protocol.
#pragma once

#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/print/PDEPlugIn.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// "Localizable" followed by the PPD's "ZRLocalizableFileIndex"; none without the attribute.
std::optional<std::string> localizedFileNameForPPD(ppd_file_s* ppd);

class BasicPdeInterface : public platform::print::PDEPanel {
public:
    // The panel creation: keeps the callback object and bundle, takes the PPD from the callback.
    BasicPdeInterface(platform::print::PDEPluginCallback* callback,
                      const platform::BundleInfo& bundle);

    // The kept title, else the translation of "Custom PDE Title" in the per-printer table.
    std::string panelName() override;
    // The plug-in bundle's identifier.
    std::string panelKind() override;

protected:
    // The text of `key` in the per-printer table, falling back to the default table.
    std::string localizedString(const std::string& key) const;

    platform::BundleInfo pluginBundle;
    platform::print::PDEPluginCallback* pdePluginCallbackObject = nullptr;
    std::optional<std::string> thePDEName;
    ppd_file_s* ppd = nullptr;
    std::optional<std::string> localizedFileName;
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
