/*
 * Plays the print dialog for tests on top of a real PPD opened through CUPS. A requested choice is
 * recorded, then marked in the PPD unless refused, and markedChoice reads the mark back. The PPD
 * is closed with the host, so whatever points into it must be gone by then.
 */
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FakeFaxHost.h"

#include <cups/ppd.h>

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_::testing {

FakeFaxHost::FakeFaxHost(const std::string& ppdPath, bool markDefaults)
    : ppd_(ppdOpenFile(ppdPath.c_str())) {
    if (ppd_ != nullptr && markDefaults) ppdMarkDefaults(ppd_);
    setDeviceURI("socket://127.0.0.1:9100");
}

FakeFaxHost::~FakeFaxHost() {
    if (ppd_ != nullptr) ppdClose(ppd_);
}

bool FakeFaxHost::willChangePPDOptionKeyValue_ppdChoice(const std::string& option,
                                                        const std::string& choice) {
    // Recorded before the refusal, so tests also see rejected requests.
    askedChanges.emplace_back(option, choice);
    if (refuseChanges || ppd_ == nullptr) return false;
    ppdMarkOption(ppd_, option.c_str(), choice.c_str());
    return true;
}

std::string FakeFaxHost::markedChoice(const std::string& option) const {
    const ppd_choice_t* marked =
        ppd_ != nullptr ? ppdFindMarkedChoice(ppd_, option.c_str()) : nullptr;
    return marked != nullptr ? marked->choice : "";
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_::testing
