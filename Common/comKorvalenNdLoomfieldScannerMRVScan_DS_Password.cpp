/*
 * Reads, stores and deletes a password in the default keychain under a service and account name.
 * Storing tries to add the item first; if it exists already, replaceOrDelete looks it up and
 * changes it. An empty or null password skips the adding and deletes the item instead. Calls
 * return the keychain's status, or kIOErr when a required argument is missing, and failures are
 * printed to stderr with few exceptions.
 */
#include "Common/comKorvalenNdLoomfieldScannerMRVScan_DS_Password.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Common/comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem.h"
#include "platform/keychain/Keychain.h"

namespace {

// Returned for unusable arguments, before the keychain is asked.
constexpr std::int32_t kIOErr = -36;

bool isPresent(const char* name) { return name != nullptr && name[0] != '\0'; }

std::int32_t findItem(std::string_view service, std::string_view account,
                      comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem& holder) {
    // The null last argument means that no password is fetched; only the item's presence matters
    // here.
    const std::int32_t status =
        platform::keychain::defaultKeychain().findGenericPassword(service, account, nullptr);
    if (status == platform::keychain::errSecSuccess) {
        holder.setMRef(std::make_unique<MRVKeychainItemRef>(
            MRVKeychainItemRef{std::string(service), std::string(account)}));
    }
    return status;
}

// The item exists already, or the password is empty: replace or delete what is there.
std::int32_t replaceOrDelete(const char* password, std::string_view service,
                             std::string_view account) {
    auto& keychain = platform::keychain::defaultKeychain();
    comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem holder;
    std::int32_t status = findItem(service, account, holder);
    // A null password for an item that cannot be found returns the status without a message, while
    // an empty string still prints one.
    if (status != platform::keychain::errSecSuccess) {
        if (password != nullptr)
            std::fprintf(stderr, "SecKeychainFindGenericPassword failed. %d\n", status);
        return status;
    }
    // The holder is filled whenever findItem succeeds, so the pointer is not null here.
    const MRVKeychainItemRef& item = *holder.mRef();
    if (isPresent(password)) {
        status = keychain.modifyGenericPassword(item.service, item.account, password);
        if (status != 0)
            std::fprintf(stderr, "SecKeychainItemModifyAttributesAndData failed. %d\n", status);
    } else {
        status = keychain.deleteGenericPassword(item.service, item.account);
        if (status != 0) std::fprintf(stderr, "SecKeychainItemDelete failed. %d\n", status);
    }
    return status;
}

}  // namespace

std::int32_t comKorvalenNdLoomfieldScannerMRVScan_DS_Password::
    GetPassword_withBufferLen_withServiceName_withAccountName(char* buffer, std::uint32_t bufferLen,
                                                              const char* service,
                                                              const char* account) {
    if (buffer == nullptr || bufferLen == 0 || !isPresent(service) || !isPresent(account)) {
        return kIOErr;
    }
    // A failed lookup thus leaves the caller with an empty string.
    buffer[0] = '\0';
    platform::keychain::SecretText password;  // wiped when it goes
    const std::int32_t status =
        platform::keychain::defaultKeychain().findGenericPassword(service, account, &password);
    if (status != platform::keychain::errSecSuccess) {
        std::fprintf(stderr, "SecKeychainFindGenericPassword failed. %d\n", status);
        return status;
    }
    const std::size_t length = std::min<std::size_t>(password.view().size(), bufferLen);
    std::memcpy(buffer, password.view().data(), length);
    return 0;
}

std::int32_t
comKorvalenNdLoomfieldScannerMRVScan_DS_Password::StorePassword_withServiceName_withAccountName(
    const char* password, const char* service, const char* account) {
    if (!isPresent(service) || !isPresent(account)) return kIOErr;
    if (isPresent(password)) {
        const std::int32_t status =
            platform::keychain::defaultKeychain().addGenericPassword(service, account, password);
        // Only a duplicate falls through to the replacement; success and other errors end here.
        if (status != platform::keychain::errSecDuplicateItem) {
            if (status != 0)
                std::fprintf(stderr, "SecKeychainAddGenericPassword failed. %d\n", status);
            return status;
        }
    }
    // Reached with a non-empty password for an existing item, or with a null or empty one as a
    // request to delete.
    return replaceOrDelete(password, service, account);
}
