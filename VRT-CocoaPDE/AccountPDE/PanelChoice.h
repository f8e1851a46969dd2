// Whether the PPD and the bundle give the job-accounting panel, and of which product.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"

struct ppd_file_s;

namespace account {

inline constexpr char kAccountBundleIdentifier[] = "com.korvalen.nd.trav15.pde.AccountRSLW";

// True unless the attribute the keyword finds has exactly the value "False".
bool CheckLoadCondition(ppd_file_s* ppd, const char* keyword);
// True when the attribute the keyword finds has exactly the value "Selvane".
bool CheckDeviceModelFromPPD(ppd_file_s* ppd, const char* keyword);

// False only when the PPD names a constraint cache file ("ZRXCDFSetting") that cannot be read.
bool ConstraintCacheReadable(ppd_file_s* ppd);

struct JobAccountingPanelChoice {
    std::int32_t panelType = 0;  // of the product row; 0 for a product the table lacks
    bool otherDriverFamily = false;
    std::string nibName;   // the layout the PPD names
    std::string helpPage;  // its help page, without ".htm"
};

// None when accounting is switched off, the PPD lacks "ZRXAccountingSettings", or the bundle
// lacks its layout or help page ("Help/<page>.htm" in the bundle's resources).
std::optional<JobAccountingPanelChoice> ChooseJobAccountingPanel(
    ppd_file_s* ppd, const std::optional<platform::BundleInfo>& bundle);
// The same for the print-type panel: "ZRXEnablePrintType", "ZRXPrintTypeSettings", layouts
// "ZRPrintType_<product>", help pages "SelectJobType_<help>", product types of PTProductInfo.
std::optional<JobAccountingPanelChoice> ChoosePrintTypePanel(
    ppd_file_s* ppd, const std::optional<platform::BundleInfo>& bundle);

}  // namespace account
