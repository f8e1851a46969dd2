// Generic passwords of the user's keychain, by service and account, answering keychain status
// codes. Production is the desktop's Secret Service through libsecret; there is no fallback to a
// file. Passwords are wiped from memory when dropped and never logged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::keychain {

inline constexpr std::int32_t errSecSuccess = 0;
inline constexpr std::int32_t errSecParam = -50;
inline constexpr std::int32_t errSecNotAvailable = -25291;  // no Secret Service to talk to
inline constexpr std::int32_t errSecDuplicateItem = -25299;
inline constexpr std::int32_t errSecItemNotFound = -25300;

// A password held in memory that is overwritten before it is freed.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) { assign(text); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { wipe(); }

    void assign(std::string_view text);
    void wipe();
    std::string_view view() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }

private:
    std::string text_;
};

class Keychain {
public:
    virtual ~Keychain() = default;
    // errSecItemNotFound when no item matches; the password is filled only on success and may
    // be null to test for the item.
    virtual std::int32_t findGenericPassword(std::string_view service, std::string_view account,
                                             SecretText* password) = 0;
    // errSecDuplicateItem when the item exists.
    virtual std::int32_t addGenericPassword(std::string_view service, std::string_view account,
                                            std::string_view password) = 0;
    // errSecItemNotFound when the item does not exist.
    virtual std::int32_t modifyGenericPassword(std::string_view service, std::string_view account,
                                               std::string_view password) = 0;
    virtual std::int32_t deleteGenericPassword(std::string_view service,
                                               std::string_view account) = 0;
};

// Empty or NUL-containing services, accounts and passwords are refused with errSecParam.
bool isUsableKeychainText(std::string_view text);
bool isUsableKeychainItem(std::string_view service, std::string_view account);

// The Secret Service keychain of the session.
class SecretServiceKeychain final : public Keychain {
public:
    std::int32_t findGenericPassword(std::string_view service, std::string_view account,
                                     SecretText* password) override;
    std::int32_t addGenericPassword(std::string_view service, std::string_view account,
                                    std::string_view password) override;
    std::int32_t modifyGenericPassword(std::string_view service, std::string_view account,
                                       std::string_view password) override;
    std::int32_t deleteGenericPassword(std::string_view service, std::string_view account) override;
};

// The process keychain: the Secret Service unless a test has installed another.
Keychain& defaultKeychain();
// Installs a keychain (not owned; nullptr restores the Secret Service). For tests.
void setDefaultKeychainForTesting(Keychain* keychain);

}  // namespace platform::keychain
