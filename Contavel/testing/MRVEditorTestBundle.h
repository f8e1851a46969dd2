// The editor's bundle from the source tree as the main bundle of a test, with the shared values
// set from it.
#pragma once

#include <cstdlib>
#include <string>

#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "platform/bundle/Bundle.h"

inline constexpr char kEditorBundleIdentifier[] = "com.korvalen.nd.loomfield.app.ContavelZU";

inline void installEditorTestBundle() {
    const char* path = std::getenv("MFP_CONTAVEL_BUNDLE");
    platform::setMainBundle({kEditorBundleIdentifier, path != nullptr ? path : ""});
    comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals();
}
