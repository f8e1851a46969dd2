// An account plug-in panel over a test host, opened as the print dialog first opens it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "VRT-CocoaPDE/AccountPDE/testing/AccountTestHost.h"

namespace account::testing {

// The panel of the product type and driver family, first initialised: its view loaded (a
// failure if none) and its stored values read.
template <class Panel>
std::unique_ptr<Panel> openedPanel(AccountTestHost& host, int productType, bool vrt) {
    auto panel = std::make_unique<Panel>(&host);
    panel->setFirstInitialize(true);
    panel->setPDEType(productType);
    panel->setIsVRTPDFDriver(vrt);
    EXPECT_NE(panel->panelView(), nullptr);
    panel->restoreValuesAndReturnError();
    return panel;
}

}  // namespace account::testing
