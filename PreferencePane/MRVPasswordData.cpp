/*
 * Holds the password being typed, wipes it from memory when it is replaced or destroyed, and hands
 * it to the keychain under the device name.
 */
#include "PreferencePane/MRVPasswordData.h"

#include "Common/MRVSecureWipe.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVScan_DS_Password.h"

namespace {

// The whole buffer, so that no byte of an earlier, longer password stays behind.
void wipe(std::string& text) {
    mfp::secureWipe(text.data(), text.capacity());
    text.clear();
}

}  // namespace

MRVPasswordData::~MRVPasswordData() { wipe(password_); }

void MRVPasswordData::setPassword(const char* password) {
    // Wiped before the assignment, which may free this buffer for a larger one; the argument must
    // therefore not point into password_.
    wipe(password_);
    password_ = password != nullptr ? password : "";
    if (observer_) observer_(password_);
}

std::string MRVPasswordData::deviceName() const {
    const std::lock_guard<std::mutex> hold(nameMutex_);
    return deviceName_;
}

void MRVPasswordData::setDeviceName(std::string name) {
    const std::lock_guard<std::mutex> hold(nameMutex_);
    deviceName_ = std::move(name);
}

void MRVPasswordData::reset() { setPassword(nullptr); }

std::int32_t MRVPasswordData::savePassword() {
    // Works on a copy, so nameMutex_ is not held during the keychain call.
    const std::string service = deviceName();
    if (service.empty()) return 0;
    return comKorvalenNdLoomfieldScannerMRVScan_DS_Password::
        StorePassword_withServiceName_withAccountName(password_.c_str(), service.c_str(),
                                                      kMRVScanPasswordAccount);
}
