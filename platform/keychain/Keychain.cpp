/*
 * Holds the password buffer that wipes itself, the checks on item text and the choice of the
 * process keychain, which a test can swap atomically.
 */
#include "platform/keychain/Keychain.h"

#include <atomic>

#include "Common/MRVSecureWipe.h"

namespace platform::keychain {
namespace {

std::atomic<Keychain*> installedKeychain{nullptr};

}  // namespace

void SecretText::assign(std::string_view text) {
    // Comes before reserve(), which may free the old buffer. The new text must not be a view of
    // this object.
    wipe();
    // Reserve first so the text is never copied by a reallocation.
    text_.reserve(text.size());
    text_.assign(text);
}

void SecretText::wipe() {
    mfp::secureWipe(text_.data(), text_.capacity());
    text_.clear();
}

bool isUsableKeychainText(std::string_view text) {
    return !text.empty() && text.find('\0') == std::string_view::npos;
}

bool isUsableKeychainItem(std::string_view service, std::string_view account) {
    return isUsableKeychainText(service) && isUsableKeychainText(account);
}

Keychain& defaultKeychain() {
    // Never deleted, so the reference stays valid even during static destruction.
    static SecretServiceKeychain* secretService = new SecretServiceKeychain;
    Keychain* installed = installedKeychain.load();
    return installed != nullptr ? *installed : *secretService;
}

void setDefaultKeychainForTesting(Keychain* keychain) { installedKeychain.store(keychain); }

}  // namespace platform::keychain
