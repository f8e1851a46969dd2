// A keychain in memory with the same answers as the Secret Service one, for tests.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/keychain/Keychain.h"

namespace platform::keychain {

// The map and its mutex are all the state, so each instance is a separate, initially empty
// keychain and its items vanish with it.
class InMemoryKeychain final : public Keychain {
public:
    std::int32_t findGenericPassword(std::string_view service, std::string_view account,
                                     SecretText* password) override;
    std::int32_t addGenericPassword(std::string_view service, std::string_view account,
                                    std::string_view password) override;
    std::int32_t modifyGenericPassword(std::string_view service, std::string_view account,
                                       std::string_view password) override;
    std::int32_t deleteGenericPassword(std::string_view service, std::string_view account) override;

    std::size_t itemCount() const;

private:
    using Key = std::pair<std::string, std::string>;
    // Guards items_; mutable so that the const itemCount() can lock it too.
    mutable std::mutex mutex_;
    // Service and account stay separate strings in the key, so ("ab", "c") and ("a", "bc") are
    // different items.
    std::map<Key, std::unique_ptr<SecretText>> items_;
};

}  // namespace platform::keychain
