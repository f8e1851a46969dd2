// The print dialog's callback object for tests of PPD-bound controls: the host's dialog opened
// on a fixture printer marks (or, under its refusing policy, refuses) each choice asked of it,
// and every request is recorded as "option=choice".
#pragma once

#include <string>
#include <vector>

#include "platform/print/PDEPlugIn.h"
#include "platform/print/PrintDialog.h"

namespace trav::testing {

class FixtureDialogCallback : public platform::print::PDEPluginCallback {
public:
    // False with the reason when the PPD cannot be opened.
    bool open(const std::string& ppdPath, std::string* error);

    ppd_file_s* ppdFile() override { return dialog_.ppd(); }
    platform::print::PMPrintSettings printSettings() override { return &dialog_.settings(); }
    platform::print::PMPrintSession printSession() override { return &dialog_.session(); }
    platform::print::PMPageFormat pageFormat() override { return &dialog_.pageFormat(); }
    platform::print::PMPrinter PMPrinter() override { return nullptr; }
    bool willChangePPDOptionKeyValue_ppdChoice(const std::string& option,
                                               const std::string& choice) override;

    void setRefusing(bool refusing) { dialog_.setRefusingMarks(refusing); }
    std::vector<std::string>& requests() { return requests_; }
    platform::print::PrintDialog& dialog() { return dialog_; }

private:
    platform::print::PrintDialog dialog_;
    std::vector<std::string> requests_;
};

}  // namespace trav::testing
