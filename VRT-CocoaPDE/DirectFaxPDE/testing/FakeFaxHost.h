// The print dialog as the fax panel sees it: a fixture PPD (its defaults marked, as the
// dialog marks them), print settings, a session with the printer's device URI, and a gate of
// choice changes that marks the choice or refuses it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/print/PDEPlugIn.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_::testing {

class FakeFaxHost final : public platform::print::PDEPluginCallback {
public:
    explicit FakeFaxHost(const std::string& ppdPath, bool markDefaults = true);
    ~FakeFaxHost() override;
    FakeFaxHost(const FakeFaxHost&) = delete;
    FakeFaxHost& operator=(const FakeFaxHost&) = delete;

    ppd_file_s* ppdFile() override { return ppd_; }
    platform::print::PMPrintSettings printSettings() override { return &settings; }
    platform::print::PMPrintSession printSession() override { return &session; }
    platform::print::PMPageFormat pageFormat() override { return &format; }
    platform::print::PMPrinter PMPrinter() override { return session.currentPrinter(); }
    bool willChangePPDOptionKeyValue_ppdChoice(const std::string& option,
                                               const std::string& choice) override;

    void setDeviceURI(const std::string& uri) { session.setCurrentPrinter({"F", uri}); }
    // The keyword of the option's marked choice; empty for none.
    std::string markedChoice(const std::string& option) const;

    platform::print::PrintSettings settings;
    platform::print::PrintSession session;
    platform::print::PageFormat format;
    bool refuseChanges = false;
    std::vector<std::pair<std::string, std::string>> askedChanges;

private:
    ppd_file_s* ppd_ = nullptr;
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_::testing
