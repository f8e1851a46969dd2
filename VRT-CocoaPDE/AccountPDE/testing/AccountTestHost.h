// What the account plug-in's tests stand on: the print dialog's callback object over one PPD
// and one printer, and a copy of the plug-in's bundle registered as a loaded bundle.
#pragma once

#include <filesystem>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/print/PDEPlugIn.h"

namespace account::testing {

class AccountTestHost final : public platform::print::PDEPluginCallback {
public:
    explicit AccountTestHost(ppd_file_s* ppd, const std::string& printer = "T") : ppd_(ppd) {
        session_.setCurrentPrinter({printer, "file:///dev/null"});
    }
    ppd_file_s* ppdFile() override { return ppd_; }
    platform::print::PMPrintSettings printSettings() override { return &settings_; }
    platform::print::PMPrintSession printSession() override { return &session_; }
    platform::print::PMPageFormat pageFormat() override { return &format_; }
    platform::print::PMPrinter PMPrinter() override { return session_.currentPrinter(); }
    bool willChangePPDOptionKeyValue_ppdChoice(const std::string&, const std::string&) override {
        return true;
    }
    platform::print::PrintSettings& settings() { return settings_; }
    platform::print::PrintSession& session() { return session_; }

private:
    ppd_file_s* ppd_;
    platform::print::PrintSettings settings_;
    platform::print::PrintSession session_;
    platform::print::PageFormat format_;
};

// The plug-in's resources in a bundle folder of the account plug-in's identifier.
class AccountTestBundle {
public:
    AccountTestBundle();
    ~AccountTestBundle();
    AccountTestBundle(const AccountTestBundle&) = delete;
    AccountTestBundle& operator=(const AccountTestBundle&) = delete;
    const platform::BundleInfo& info() const { return info_; }
    std::filesystem::path resources() const;

private:
    platform::BundleInfo info_;
};

}  // namespace account::testing
