// The scan password of a device in the user's keychain: a generic password whose service is the
// device's identity and whose account is kMRVScanPasswordAccount. The settings pane stores it,
// the device module reads it at every scan. Failures print the keychain status to stderr; the
// password itself is never printed or logged.
#pragma once

#include <cstdint>

inline constexpr const char* kMRVScanPasswordAccount = "KORVALEN Scanner ZU";

class comKorvalenNdLoomfieldScannerMRVScan_DS_Password {
public:
    // -36 for a missing buffer, length or name; else the keychain status. Copies at most
    // bufferLen bytes and adds no terminator (callers pass a zeroed buffer one byte longer).
    static std::int32_t GetPassword_withBufferLen_withServiceName_withAccountName(
        char* buffer, std::uint32_t bufferLen, const char* service, const char* account);

    // Adds or replaces the item; an empty or null password deletes it.
    static std::int32_t StorePassword_withServiceName_withAccountName(const char* password,
                                                                      const char* service,
                                                                      const char* account);
};
