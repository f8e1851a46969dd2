/*
 * Stores passwords in a map keyed by service and account and answers with Security-framework style
 * status codes. The four password operations check their arguments before taking the mutex, then
 * hold it until they return, so each one is atomic towards the others. Add refuses an existing
 * key, while modify and delete need one, so a caller that wants to store either way has to react
 * to the duplicate or not-found status.
 */
#include "platform/keychain/testing/InMemoryKeychain.h"

namespace platform::keychain {
std::int32_t InMemoryKeychain::findGenericPassword(std::string_view service,
                                                   std::string_view account, SecretText* password) {
    if (!isUsableKeychainItem(service, account)) return errSecParam;
    std::lock_guard lock(mutex_);
    auto it = items_.find(Key(service, account));
    if (it == items_.end()) return errSecItemNotFound;
    // A null password pointer turns the call into a pure existence check. The text is read under
    // the lock, so a concurrent modify or delete cannot touch it meanwhile.
    if (password != nullptr) password->assign(it->second->view());
    return errSecSuccess;
}

std::int32_t InMemoryKeychain::addGenericPassword(std::string_view service,
                                                  std::string_view account,
                                                  std::string_view password) {
    if (!isUsableKeychainItem(service, account) || !isUsableKeychainText(password))
        return errSecParam;
    std::lock_guard lock(mutex_);
    // An existing entry is left untouched, so a duplicate add keeps the old password. A new entry
    // starts as a null pointer and is filled below while the lock is still held.
    auto [it, added] = items_.try_emplace(Key(service, account));
    if (!added) return errSecDuplicateItem;
    it->second = std::make_unique<SecretText>(password);
    return errSecSuccess;
}

std::int32_t InMemoryKeychain::modifyGenericPassword(std::string_view service,
                                                     std::string_view account,
                                                     std::string_view password) {
    if (!isUsableKeychainItem(service, account) || !isUsableKeychainText(password))
        return errSecParam;
    std::lock_guard lock(mutex_);
    auto it = items_.find(Key(service, account));
    if (it == items_.end()) return errSecItemNotFound;
    it->second->assign(password);
    return errSecSuccess;
}

std::int32_t InMemoryKeychain::deleteGenericPassword(std::string_view service,
                                                     std::string_view account) {
    if (!isUsableKeychainItem(service, account)) return errSecParam;
    std::lock_guard lock(mutex_);
    // Keys are unique in the map, so erase returns 1 or 0.
    return items_.erase(Key(service, account)) == 1 ? errSecSuccess : errSecItemNotFound;
}

std::size_t InMemoryKeychain::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace platform::keychain
