// The editor's bundle for record tests: checked-in string tables and icons under
// testdata/FWKCTVCommon, installed as the main bundle.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/bundle/Bundle.h"

inline void installModelTestBundle() {
    const char* source = std::getenv("MFP_SOURCE_DIR");
    platform::setMainBundle(
        {"com.korvalen.nd.loomfield.app.ContavelZU",
         std::string(source != nullptr ? source : ".") + "/testdata/FWKCTVCommon/ContavelZU.app"});
}
