/*
 * Offers the virtual scanner as a table of plain functions over an opaque handle. A creation entry
 * builds a scanner and gives its ownership to the caller as the handle; the other entries turn the
 * handle back into the object and forward the call, until the delete entry destroys it. Calls that
 * may allocate go through `guarded`, which turns an exception into a fixed answer.
 */
#include "Vantriel/ImageCapture/MRVVirtualScanner/MRVVirtualScannerCore.h"

#include <mutex>
#include <type_traits>
#include <utility>

#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/ScanToPC/MRVScanToPCWindowController.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

namespace {

// The answer of a guarded request when an exception cut it short.
constexpr OSErr kMemFullErr = -108;

// The handle must come from a creation entry and not have been deleted yet; null is not checked
// for.
VirtualScanner& scannerOf(MRVScannerHandle handle) { return *static_cast<VirtualScanner*>(handle); }

// No exception leaves the core (a failed allocation is the only one its code can raise): a
// failed creation is no scanner, a failed call answers `failed`.
template <typename Call, typename Result = decltype(std::declval<Call>()())>
Result guarded(Call call, std::type_identity_t<Result> failed) noexcept {
    // The type_identity_t parameter takes no part in deduction, so Result comes from the call
    // alone and nullptr or an error constant simply converts to it.
    try {
        return call();
    } catch (...) {
        return failed;
    }
}

// For calls without a result: the caller gets no sign of a failure.
template <typename Call>
void guarded(Call call) noexcept {
    try {
        call();
    } catch (...) {
    }
}

template <typename Make>
MRVScannerHandle created(Make make) noexcept {
    // The unique_ptr lets go only after the scanner is fully built; if building throws, nothing is
    // handed out and the handle is null.
    return guarded([&]() -> MRVScannerHandle { return make().release(); }, nullptr);
}

// The entries are matched to the table's fields by position, so their order must follow the
// struct. The lambdas capture nothing, which lets them convert to plain function pointers.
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
        // A null path is passed on as empty text.
        return created(
            [&] { return VirtualScanner::initWithGUID_andIORegPath(guid, path ? path : ""); });
    },
    [](MRVScannerHandle s) { delete static_cast<VirtualScanner*>(s); },
    [](MRVScannerHandle s, std::string* out) { guarded([&] { *out = scannerOf(s).name(); }); },
    [](MRVScannerHandle s, const std::string* name) {
        guarded([&] { scannerOf(s).setDisplayName(*name); });
    },
    [](MRVScannerHandle s, ScannerObjectInfo* info) { scannerOf(s).setDeviceObjectInfo(info); },
    [](MRVScannerHandle s) { scannerOf(s).acquireButtonPress(); },
    [](MRVScannerHandle s) { return scannerOf(s).numberOfScannedImages(); },
    [](MRVScannerHandle s) { return scannerOf(s).lastButtonPressed(); },
    [](MRVScannerHandle s, platform::PlistValue* dict) {
        guarded([&] { scannerOf(s).addPropertiesToDictionary(*dict); });
    },
    [](MRVScannerHandle s, ICD_ScannerOpenSessionPB* pb) {
        return scannerOf(s).openSessionWithParams(pb);
    },
    [](MRVScannerHandle s, ICD_ScannerCloseSessionPB* pb) {
        return scannerOf(s).closeSessionWithParams(pb);
    },
    [](MRVScannerHandle s, ICD_ScannerGetParametersPB* pb) {
        return guarded([&] { return scannerOf(s).getSelectedFunctionalUnitParams(pb); },
                       kMemFullErr);
    },
    [](MRVScannerHandle s, ICD_ScannerSetParametersPB* pb) {
        return guarded([&] { return scannerOf(s).setSelectedFunctionalUnitParams(pb); },
                       kMemFullErr);
    },
    [](MRVScannerHandle s, ICD_ScannerStartPB* pb) {
        return guarded([&] { return scannerOf(s).startScanningWithParams(pb); }, kMemFullErr);
    },
    [](MRVScannerHandle s, ScannerObjectInfo* info, std::uint32_t index) {
        return scannerOf(s).updateObjectInfo_forScannedImageAtIndex(info, index);
    },
    [](MRVScannerHandle s, const ScannerObjectInfo* info, char* buffer, std::uint32_t offset,
       std::uint32_t* length) {
        return guarded(
            [&] {
                return scannerOf(s).readFileDataWithObjectInfo_intoBuffer_withOffset_andLength(
                    info, buffer, offset, length);
            },
            kMemFullErr);
    },
};

}  // namespace

// The callbacks ask for the table once the core is loaded: from then on a scan-button press
// opens the scan-to-PC window.
extern "C" const MRVVirtualScannerCoreFunctions* MRVVirtualScannerCoreEntryPoints() {
    static std::once_flag windowFactory;
    // Asking for the table again does not install the factory twice. If installing throws,
    // call_once leaves the flag unset and the table is still returned, so a later request tries
    // again.
    guarded([] { std::call_once(windowFactory, MRVScanToPCWindowController::installFactory); });
    return &kFunctions;
}
