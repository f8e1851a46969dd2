/*
 * Forwards the module's calls to the installed HostSide, after checking the pointers that the host
 * side would otherwise have to check. The colour-space and image-info functions need no host side
 * and work from their arguments alone. The callback table and the argument globals are defined
 * here too, zeroed until someone fills them.
 */
#include "platform/icahost/ICAHost.h"

#include <atomic>

ScannerCallbackFunctions gICDScannerCallbackFunctions = {};
int gArgc = 0;
char** gArgv = nullptr;

namespace {

constexpr OSErr kParamErr = -50;

// The atomic covers the pointer, not the object's lifetime: a call that has already loaded it may
// still be running after setHostSide(nullptr) returns.
std::atomic<platform::icahost::HostSide*> gHostSide{nullptr};

}  // namespace

namespace platform::icahost {

void setHostSide(HostSide* side) { gHostSide.store(side); }

}  // namespace platform::icahost

int ICD_ScannerMain(int argc, char** argv) {
    // Loaded once into a local, here and in the functions below, so the null check and the call
    // see the same pointer even if setHostSide runs in between.
    auto* side = gHostSide.load();
    return side ? side->run(argc, argv) : 1;
}

OSErr ICDConnectUSBDevice(std::uint32_t locationID) {
    auto* side = gHostSide.load();
    return side ? side->connectUSBDevice(locationID) : kParamErr;
}

OSErr ICDScannerNewObjectInfoCreated(const ScannerObjectInfo* parent, std::uint32_t index,
                                     ICAObject* newObject) {
    auto* side = gHostSide.load();
    if (!side || !parent || !newObject) return kParamErr;
    return side->newObjectInfoCreated(parent, index, newObject);
}

OSErr ICDSendNotification(ICD_ScannerSendNotificationPB* pb) {
    auto* side = gHostSide.load();
    if (!side || !pb || !pb->notificationDictionary) return kParamErr;
    // The flag is the sole difference from the waiting variant below.
    return side->sendNotification(*pb, false);
}

OSErr ICDSendNotificationAndWaitForReply(ICD_ScannerSendNotificationPB* pb) {
    auto* side = gHostSide.load();
    if (!side || !pb || !pb->notificationDictionary) return kParamErr;
    return side->sendNotification(*pb, true);
}

ICDColorSpace ICDCreateColorSpace(std::uint32_t bitsPerPixel, std::uint32_t samples,
                                  ICAObject /*deviceObject*/, const std::string& /*colorSyncMode*/,
                                  const void* /*abstractProfile*/,
                                  const std::string& /*temporaryProfilePath*/) {
    ICDColorSpace space;
    // Four or more samples give CMYK, three give RGB, and 0 to 2 fall back to Gray.
    space.model = samples >= 4   ? ICDColorSpace::Model::CMYK
                  : samples == 3 ? ICDColorSpace::Model::RGB
                                 : ICDColorSpace::Model::Gray;
    space.samples = samples;
    space.bitsPerPixel = bitsPerPixel;
    return space;
}

OSErr ICDAddImageInfoToNotificationDictionary(platform::PlistValue& dict, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t bytesPerRow,
                                              std::uint32_t startRow, std::uint32_t rows,
                                              std::uint32_t dataSize, const void* data) {
    // Tested before the first set, so a refused call adds no keys.
    if (!dict.asDictionary() || (dataSize > 0 && !data)) return kParamErr;
    dict.set("ICAImageWidth", platform::PlistValue::integer(width));
    dict.set("ICAImageHeight", platform::PlistValue::integer(height));
    dict.set("ICAImageBytesPerRow", platform::PlistValue::integer(bytesPerRow));
    dict.set("ICAImageStartRow", platform::PlistValue::integer(startRow));
    dict.set("ICAImageNumberOfRows", platform::PlistValue::integer(rows));
    dict.set("ICAImageDataSize", platform::PlistValue::integer(dataSize));
    if (dataSize > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        dict.set("ICAImageData",
                 platform::PlistValue::data(platform::PlistValue::Data(bytes, bytes + dataSize)));
    }
    return 0;
}
