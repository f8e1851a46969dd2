// The scan password of the device, read from the keychain at every scan.
#include "Common/MRVUSBServiceName.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVScan_DS_Password.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

std::string comKorvalenNdLoomfieldScannerMRVVirtualScanner::keychainServiceName() const {
    if (networkParams_) {
        const auto* service = networkParams_->find(kICABonjourServiceNameKey);
        const std::string* text = service != nullptr ? service->asString() : nullptr;
        return text != nullptr ? *text : std::string();
    }
    return MRVUSBServiceName(displayName_, usbLocationID_);
}

void comKorvalenNdLoomfieldScannerMRVVirtualScanner::GetPassword_withBufferLen(
    char* buffer, std::uint32_t bufferLen) const {
    if (buffer == nullptr || bufferLen == 0) return;
    buffer[0] = '\0';
    if (!bSupportPCScanPassword_) return;
    const std::string service = keychainServiceName();
    if (service.empty()) return;
    // The identity only: the password itself is never logged.
    MRV_LOG_DEBUGF("PasswordKey=%s", service.c_str());
    // A failed lookup leaves the password empty and the scan goes on without it.
    comKorvalenNdLoomfieldScannerMRVScan_DS_Password::
        GetPassword_withBufferLen_withServiceName_withAccountName(
            buffer, bufferLen, service.c_str(), kMRVScanPasswordAccount);
}
