#include "Vantriel/ImageCapture/MRVVirtualScanner/MRVVirtualScannerCore.h"

#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

namespace {

VirtualScanner& scannerOf(MRVScannerHandle handle) { return *static_cast<VirtualScanner*>(handle); }

// No exception leaves the core: a failed creation is no scanner.
template <typename Make>
MRVScannerHandle created(Make make) noexcept {
    try {
        return make().release();
    } catch (...) {
        return nullptr;
    }
}

const MRVVirtualScannerCoreFunctions kFunctions = {
    [](std::uint32_t locationID, const std::string* model) {
        return created([&] {
            return VirtualScanner::initUSB_WithLocationID_withModelName(locationID, *model);
        });
    },
    [](const platform::PlistValue* params, const std::string* model) {
        return created([&] {
            return VirtualScanner::initNetwork_WithParameters_withModelName(*params, *model);
        });
    },
    [](std::uint64_t guid, const char* path) {
        return created(
            [&] { return VirtualScanner::initWithGUID_andIORegPath(guid, path ? path : ""); });
    },
    [](MRVScannerHandle s) { delete static_cast<VirtualScanner*>(s); },
    [](MRVScannerHandle s, std::string* out) { *out = scannerOf(s).name(); },
    [](MRVScannerHandle s, const std::string* name) { scannerOf(s).setDisplayName(*name); },
    [](MRVScannerHandle s, ScannerObjectInfo* info) { scannerOf(s).setDeviceObjectInfo(info); },
    [](MRVScannerHandle s) { scannerOf(s).acquireButtonPress(); },
    [](MRVScannerHandle s) { return scannerOf(s).numberOfScannedImages(); },
    [](MRVScannerHandle s) { return scannerOf(s).lastButtonPressed(); },
    [](MRVScannerHandle s, platform::PlistValue* dict) {
        scannerOf(s).addPropertiesToDictionary(*dict);
    },
    [](MRVScannerHandle s, ICD_ScannerOpenSessionPB* pb) {
        return scannerOf(s).openSessionWithParams(pb);
    },
    [](MRVScannerHandle s, ICD_ScannerCloseSessionPB* pb) {
        return scannerOf(s).closeSessionWithParams(pb);
    },
    [](MRVScannerHandle s, ICD_ScannerGetParametersPB* pb) {
        return scannerOf(s).getSelectedFunctionalUnitParams(pb);
    },
    [](MRVScannerHandle s, ICD_ScannerSetParametersPB* pb) {
        return scannerOf(s).setSelectedFunctionalUnitParams(pb);
    },
};

}  // namespace

extern "C" const MRVVirtualScannerCoreFunctions* MRVVirtualScannerCoreEntryPoints() {
    return &kFunctions;
}
