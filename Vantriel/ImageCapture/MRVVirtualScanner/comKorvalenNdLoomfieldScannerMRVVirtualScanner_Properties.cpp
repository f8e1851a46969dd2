// Creation, model properties, functional units, native resolution, colour space, host
// properties, sessions and scan engines.
#include <unistd.h>

#include <filesystem>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"
#include "Vantriel/ImageCapture/MRVModuleResources.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"
#include "Vantriel/ImageCapture/MRVScannedImage/comKorvalenNdLoomfieldScannerMRVScannedImage.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using platform::PlistValue;

namespace {

// Unit numbers serve as text keys in functionalUnitSettings_, in the form that
// overwriteFunctionalUnitsInformation and selectFunctionalUnit make with to_string.
const std::string kFlatbedUnit = "0";
const std::string kFeederUnit = "3";

// A key that is absent or unreadable leaves the member as it was, so the member's earlier value
// acts as the default. readUnsigned works the same way.
void readBool(const PlistValue& props, const char* key, bool& member) {
    if (auto v = plistBool(props.find(key))) member = *v;
}

void readUnsigned(const PlistValue& props, const char* key, std::uint32_t& member) {
    if (auto v = plistUnsigned(props.find(key))) member = *v;
}

// Hands back its argument, or null if that is missing, not an array or empty, so callers can test
// all three cases at once.
const PlistValue* nonEmptyArray(const PlistValue* value) {
    return value && value->asArray() && !value->asArray()->empty() ? value : nullptr;
}

}  // namespace

VirtualScanner::comKorvalenNdLoomfieldScannerMRVVirtualScanner()
    : deviceCapacity_(std::make_unique<comKorvalenNdLoomfieldScannerMRVDeviceCapacity>()) {}

// Only a USB scanner has a location, and only its creation starts the button presses, so other
// kinds skip the stop call.
VirtualScanner::~comKorvalenNdLoomfieldScannerMRVVirtualScanner() {
    if (usbLocationID_ != 0) stopReceivingButtonPressesFromDevice();
    closeRawFile();
}

// The model name and location must be set before the calls below: findPropertyLists needs the
// name, and readProperties needs the location to build a USB engine. The result is null when a
// property list is missing.
std::unique_ptr<VirtualScanner> VirtualScanner::initUSB_WithLocationID_withModelName(
    std::uint32_t locationID, const std::string& modelName) {
    MRV_LOG_DEBUGF("-->> locationID: 0x%x", locationID);
    std::unique_ptr<VirtualScanner> scanner(new VirtualScanner());
    scanner->modelName_ = modelName;
    scanner->usbLocationID_ = locationID;
    if (!scanner->findPropertyLists()) return nullptr;
    scanner->readProperties();
    // Started last, when the properties have been read, so that button presses meet a scanner that
    // is set up.
    scanner->startReceivingButtonPressesFromDevice();
    return scanner;
}

std::unique_ptr<VirtualScanner> VirtualScanner::initNetwork_WithParameters_withModelName(
    const PlistValue& params, const std::string& modelName) {
    std::unique_ptr<VirtualScanner> scanner(new VirtualScanner());
    scanner->modelName_ = modelName;
    // Having these parameters is what marks the scanner as a network one: GetScanExecuteObject and
    // keychainServiceName both test for them first.
    scanner->networkParams_ = params;
    if (const auto* address = params.find("ipAddress"); address && address->asString())
        scanner->networkIPAddress_ = *address->asString();
    MRV_LOG_DEBUGF("self.networkIPAddress = %s", scanner->networkIPAddress_.c_str());
    if (!scanner->findPropertyLists()) return nullptr;
    scanner->readProperties();
    // Scan-to-PC is a USB feature, whatever the list says.
    scanner->bSupportScanToPC_ = false;
    return scanner;
}

// Reads no property lists, so the scanner has no model name and no units, and name() gives
// "Unknown Scanner". GetScanExecuteObject returns null for it, as it has neither network
// parameters nor a USB location.
std::unique_ptr<VirtualScanner> VirtualScanner::initWithGUID_andIORegPath(std::uint64_t guid,
                                                                          const std::string&) {
    std::unique_ptr<VirtualScanner> scanner(new VirtualScanner());
    scanner->firewireGuid_ = guid;
    return scanner;
}

std::string VirtualScanner::name() const {
    return modelName_.empty() ? "Unknown Scanner" : modelName_;
}

// Both lists must be found, although readProperties uses just ScannerProperties; DeviceInfo is
// read later by addPropertiesToDictionary.
bool VirtualScanner::findPropertyLists() {
    if (modelName_.empty()) return false;
    propertyListPath_ = modulePropertyListPath("ScannerProperties");
    deviceInfoPath_ = modulePropertyListPath("DeviceInfo");
    return propertyListPath_ && deviceInfoPath_;
}

// Loads the model's entry, then the device's own information, then the functional units and their
// limits. An unreadable list or an unknown model ends it early with empty unit settings, and
// creation still succeeds.
void VirtualScanner::readProperties() {
    propertyListDictionary_ = PlistValue();
    if (propertyListPath_) {
        if (auto list = PlistValue::readFile(*propertyListPath_)) propertyListDictionary_ = *list;
    }
    functionalUnitSettings_ = PlistValue();
    scanImageSettings_ = PlistValue();

    const PlistValue* properties = nullptr;
    if (const auto* scanners = propertyListDictionary_.find("Scanners");
        scanners && scanners->asArray()) {
        for (const auto& entry : *scanners->asArray()) {
            const auto* model = entry.find("ModelName");
            // The model name must match exactly, and the first entry with that name is used.
            if (model && model->asString() && *model->asString() == modelName_) {
                properties = entry.find("Scanner Properties");
                break;
            }
        }
    }
    if (!properties || !properties->asDictionary()) return;

    scannerProperties_ = *properties;
    // Must run before the engine is made, because GetScanExecuteObject copies these flags into the
    // record it passes on.
    readModelFlags(*properties);

    auto engine = GetScanExecuteObject();
    // A device that does not answer does not stop the setup. The failure is kept in
    // deviceReadSetupInforError_ and the property list's data is used all the same.
    if (getDeviceInformation_ForScanningProcess(engine.get())) {
        deviceReadSetupInforError_ = false;
    } else {
        MRV_LOG_FATAL("getDeviceInformation_ForScanningProcess fail");
        deviceReadSetupInforError_ = true;
    }

    // Fills functionalUnitSettings_, which readUnitLimits reads next, so the two calls cannot
    // change places.
    if (!overwriteFunctionalUnitsInformation(properties->find("functionalUnitProperties")))
        MRV_LOG_FATAL(
            "overwriteFunctionalUnitsInformation fail: but still allow to continue with current "
            "plist data as default");
    readUnitLimits();
}

void VirtualScanner::readModelFlags(const PlistValue& props) {
    readUnsigned(props, "devicePreviewDPI", devicePreviewDPI_);
    // A non-empty common list serves both the flatbed and the feeder and hides the two separate
    // lists, which are looked at just when it is missing or empty.
    if (const auto* both = nonEmptyArray(props.find("deviceNativeDpiList"))) {
        deviceNativeDpiListFlatbed_ = *both;
        deviceNativeDpiListADF_ = *both;
    } else {
        if (const auto* flatbed = props.find("deviceNativeDpiListFlatbed"))
            deviceNativeDpiListFlatbed_ = *flatbed;
        if (const auto* adf = props.find("deviceNativeDpiListADF")) deviceNativeDpiListADF_ = *adf;
    }
    readBool(props, "supportPCScanPassword", bSupportPCScanPassword_);
    if (const auto* paper = props.find("scanToPCPaperInfor")) scanToPCPaperInfor_ = *paper;
    readBool(props, "supportBackSideDirection", bSupportBackSideDirection_);
    readBool(props, "isUseMethod_NS_ZU", isUseMethod_NS_ZU_);
    readBool(props, "isUseWakeup", isUseWakeup_);
    readBool(props, "isUseBF_K", isUseBF_K_);
    readBool(props, "isUseBF_I", isUseBF_I_);
    readBool(props, "isUseBF_X", isUseBF_X_);
    readBool(props, "isUseConnMthdZU", isUseConnMthdZU_);
    // The flag is read for USB scanners alone; initNetwork_WithParameters_withModelName also
    // clears it after this method has run.
    if (usbLocationID_ != 0) readBool(props, "supportScanToPC", bSupportScanToPC_);
    readUnsigned(props, "scanReadBandSize", scanReadBandSize_);
    readBool(props, "driverAcceptSizeDifferenceFromDevice", driverAcceptSizeDifferenceFromDevice_);
    readBool(props, "supportDeviceSupportImageType", supportDeviceSupportImageType_);
}

// Selects unit "0" and takes the maximum sizes from the two units' records. It needs
// functionalUnitSettings_ to be filled already.
void VirtualScanner::readUnitLimits() {
    selectedFunctionalUnitTypeString_ = kFlatbedUnit;
    const auto* feeder = functionalUnitSettings_.find(kFeederUnit);
    const auto* flatbed = functionalUnitSettings_.find(kFlatbedUnit);
    // A model may lack one of the units. The null pointer then passes through
    // getValueForKey_withDictionary as "no value", and the matching limits keep what they had.
    auto current = [](const char* key, const PlistValue* unit) -> std::optional<double> {
        auto value = getValueForKey_withDictionary(key, unit);
        return value ? plistNumber(&*value) : std::nullopt;
    };
    if (auto v = current("ICAP_PHYSICALWIDTH", feeder)) maxADFScan_Width_ = *v;
    if (auto v = current("ICAP_PHYSICALHEIGHT", feeder)) maxADFScan_Height_ = *v;
    if (auto v = current("ICAP_PHYSICALWIDTH", flatbed)) maxPlatenScan_Width_ = *v;
    if (auto v = current("ICAP_PHYSICALHEIGHT", flatbed)) maxPlatenScan_Height_ = *v;
    auto units = current("ICAP_UNITS", flatbed);
    deviceDefaultUnit_ = units ? static_cast<std::int32_t>(*units) : 0;
}

// Turns the list of units into entries keyed by number: number 3 with a delay of 1.5 gives "3"
// with the unit's records and "3-Delay" with 1.5. A bad entry is logged and skipped; false means
// that there was no list at all.
bool VirtualScanner::overwriteFunctionalUnitsInformation(const PlistValue* units) {
    if (!units || !units->asArray()) {
        MRV_LOG_FATAL("functionalUnits invalid (is null)");
        return false;
    }
    for (const auto& entry : *units->asArray()) {
        auto number = plistNumber(entry.find("unitNumber"));
        if (!number) {
            MRV_LOG_FATAL("unitNumber invalid (is null)");
            continue;
        }
        const auto* unitProperties = entry.find("unitProperties");
        if (!unitProperties || !unitProperties->asDictionary()) {
            MRV_LOG_FATAL("unitProperties invalid (is null)");
            continue;
        }
        const auto key = std::to_string(static_cast<long>(*number));
        // Units with the same number share a key, so the later one in the list replaces the
        // earlier.
        functionalUnitSettings_.set(key, *unitProperties);
        // The delay entry is written even when the list gives none; it is then 0, which
        // selectFunctionalUnit treats as no wait.
        functionalUnitSettings_.set(
            key + "-Delay", PlistValue::real(plistNumber(entry.find("unitDelay")).value_or(0)));
    }
    return true;
}

// Picks the resolution the device should scan at for a requested one. Mode 1 uses the feeder's
// list and mode 0 the flatbed's. A return of 0 means failure: an unknown mode, no list or no
// matching entry.
std::uint32_t VirtualScanner::getNativeDpiWithRequestDpi_scanMode(std::uint32_t requestDpi,
                                                                  std::uint32_t scanMode) const {
    const std::optional<PlistValue>* list = nullptr;
    if (scanMode == 1) {
        list = &deviceNativeDpiListADF_;
    } else if (scanMode == 0) {
        list = &deviceNativeDpiListFlatbed_;
    } else {
        MRV_LOG_FATAL("scanMode invalid");
        return 0;
    }
    if (!*list || !nonEmptyArray(&**list)) {
        MRV_LOG_FATAL("deviceNativeDpiList invalid == null");
        return 0;
    }
    for (const auto& entry : *(*list)->asArray()) {
        auto inputMax = plistUnsigned(entry.find("inputmax"));
        auto inputMin = plistUnsigned(entry.find("inputmin"));
        // Both limits belong to the range, and a missing one leaves that side open. With a minimum
        // of 201, a maximum of 300 and a native value of 300, for example, a request for 250 gives
        // 300.
        if (inputMax && *inputMax < requestDpi) continue;
        if (inputMin && *inputMin > requestDpi) continue;
        // The first fitting entry wins, so the order of the list matters where ranges overlap. A
        // fitting entry without a native value is passed over and the search goes on.
        if (auto native = plistUnsigned(entry.find("nativedpi"))) return *native;
    }
    MRV_LOG_FATALF("deviceNativeDpiList invalid  (not found): %d", requestDpi);
    MRV_LOG_FATALF("  deviceNativeDpiList = %s", plistDescription(**list).c_str());
    return 0;
}

// Works out the pixel layout from the selected unit's pixel type and bit depth. The two outputs
// are written only for a pixel type the switch knows; otherwise they stay untouched and no colour
// space is returned.
std::optional<ICDColorSpace>
VirtualScanner::newColorspaceForCurrentFunctionalUnitSettings_andBitsPerPixel(
    std::uint32_t* bitsPerComponent, std::uint32_t* bitsPerPixel) const {
    if (!deviceObjectInfo_ || !bitsPerComponent || !bitsPerPixel) {
        MRV_LOG_ERROR("Error: invalid param");
        return std::nullopt;
    }
    // The process number in the name keeps two processes from sharing one profile path.
    const std::string profilePath = std::filesystem::temp_directory_path().string() + "/vs-" +
                                    std::to_string(static_cast<long>(getpid()));
    const std::uint32_t depth = bitDepth();
    std::uint32_t spaceBits = 0, samples = 0, component = depth, pixel = 0;
    switch (pixelType()) {
        case 0:
            // This type is described with 8 bits whatever the unit's depth says, so a depth of 1
            // still gives 8 bits per pixel.
            spaceBits = 8, samples = 1, component = 8, pixel = 8;
            break;
        case 1:
            spaceBits = depth, samples = 1, pixel = depth;
            break;
        case 2:
            // The integer division cuts the depth to whole bytes before it is multiplied by three
            // samples: 8 gives 24 bits per pixel and 16 gives 48.
            spaceBits = 3 * depth, samples = 3, pixel = (depth / 8 * 8) * 3;
            break;
        case 5:
            // Four samples, with the pixel size cut down to a multiple of 32: a depth of 8 gives
            // 32 and 16 gives 64.
            spaceBits = 4 * depth, samples = 4, pixel = (4 * depth) / 32 * 32;
            break;
        default:
            return std::nullopt;
    }
    *bitsPerComponent = component;
    *bitsPerPixel = pixel;
    return ICDCreateColorSpace(spaceBits, samples, deviceObjectInfo_->icaObject, colorSyncMode_,
                               nullptr, profilePath);
}

// Adds the device's button types, its shown name and the raw-format flag to the host's dictionary.
// The DeviceInfo list is read from disk at each call; if it cannot be read or lacks the model,
// just the buttons are left out.
void VirtualScanner::addPropertiesToDictionary(PlistValue& dict) const {
    if (auto deviceInfo = deviceInfoPath_ ? PlistValue::readFile(*deviceInfoPath_) : std::nullopt) {
        if (const auto* devices = deviceInfo->find("Devices"); devices && devices->asArray()) {
            for (const auto& entry : *devices->asArray()) {
                const auto* model = entry.find("ModelName");
                if (!model || !model->asString() || *model->asString() != name()) continue;
                if (const auto* info = entry.find("DeviceInfo")) {
                    if (const auto* buttons = info->find("ButtonTypes"))
                        dict.set("Buttons", *buttons);
                }
                break;
            }
        }
    }
    // The display name is preferred and the model name fills in when it is empty, so the host gets
    // a non-empty name in either case.
    std::string shown = displayName_;
    if (shown.empty()) {
        MRV_LOG_DEBUGF("self.displayName is NULL use self.name instead: %s", name().c_str());
        shown = name();
    }
    MRV_LOG_DEBUGF("Set name in ImageCapture: [%s]", shown.c_str());
    dict.set(kICAUserAssignedDeviceNameKey, PlistValue::string(shown));
    dict.set("supportsICARawFileFormat", PlistValue::integer(1));
}

// One session at a time: a second open is refused with kICAInvalidSessionErr and leaves the first
// one open. The parameter block is not used.
OSErr VirtualScanner::openSessionWithParams(const ICD_ScannerOpenSessionPB*) {
    if (scannerSessionOpened_) return kICAInvalidSessionErr;
    scannerSessionOpened_ = true;
    return 0;
}

OSErr VirtualScanner::closeSessionWithParams(const ICD_ScannerCloseSessionPB*) {
    // A close without an open session gives the same error as a double open, so opens and closes
    // must pair up.
    if (!scannerSessionOpened_) return kICAInvalidSessionErr;
    scannerSessionOpened_ = false;
    return 0;
}

// Makes a new engine at each call, which the caller owns. Network parameters take precedence over
// a USB location, and with neither the result is null, so callers have to check it.
std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute>
VirtualScanner::GetScanExecuteObject() {
    _MRVDeviceInfor record{};
    if (networkParams_) {
        record.type = kMRVDeviceTypeNetwork;
        // The record starts out zeroed and at most its size less one is copied. std::string::copy
        // writes no terminator, so that last zero byte is what ends a long address.
        const auto length = std::min(networkIPAddress_.size(), sizeof(record.ip) - 1);
        networkIPAddress_.copy(record.ip, length);
    } else if (usbLocationID_ != 0) {
        record.type = kMRVDeviceTypeUSB;
        record.usbLocationID = usbLocationID_;
    } else {
        return nullptr;
    }
    record.isSupportBackSideDevice = bSupportBackSideDirection_;
    record.isForAddressBook = 0;
    record.isUseMethod_NS_ZU = isUseMethod_NS_ZU_;
    record.isUseWakeup = isUseWakeup_;
    record.isUseBF_K = isUseBF_K_;
    record.isUseBF_I = isUseBF_I_;
    record.isUseBF_X = isUseBF_X_;
    record.isUseConnMthdZU = isUseConnMthdZU_;
    record.isUseH1Encd = 0;
    // Made outside the object lock: a USB open retries for up to 16 s while another client
    // holds the device, and the device itself arbitrates between two openers.
    return std::make_unique<comKorvalenNdLoomfieldScannerMRVScanExecute>(record);
}

bool VirtualScanner::getDeviceInformation_ForScanningProcess(
    comKorvalenNdLoomfieldScannerMRVScanExecute* scanExecuteObject) {
    // Replaced before the checks, so a failed query leaves a fresh capacity object and not figures
    // from an earlier one.
    deviceCapacity_ = std::make_unique<comKorvalenNdLoomfieldScannerMRVDeviceCapacity>();
    // GetScanExecuteObject returns null for a scanner without a connection, and readProperties
    // passes its result on unchecked, so the case is handled here.
    if (!scanExecuteObject) {
        MRV_LOG_FATAL("param scanExecuteObject is nil");
        return false;
    }
    if (!scanExecuteObject->getDeviceInformation(deviceCapacity_.get())) {
        MRV_LOG_FATAL("getDeviceInformation fail when driver setup for the first time");
        return false;
    }
    deviceCapacity_->logInformation();
    return true;
}
