// A keychain that cannot be reached: every call answers "not available".
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/keychain/Keychain.h"

namespace account::testing {

// Keeps no state and ignores its arguments, so an add followed by a find fails exactly like a find
// alone.
class UnreachableKeychain final : public platform::keychain::Keychain {
public:
    // Returns without touching the SecretText pointer, so the caller's buffer stays as it was and
    // a null pointer is never dereferenced; the status is the only result.
    std::int32_t findGenericPassword(std::string_view, std::string_view,
                                     platform::keychain::SecretText*) override {
        return platform::keychain::errSecNotAvailable;
    }
    std::int32_t addGenericPassword(std::string_view, std::string_view, std::string_view) override {
        return platform::keychain::errSecNotAvailable;
    }
    std::int32_t modifyGenericPassword(std::string_view, std::string_view,
                                       std::string_view) override {
        return platform::keychain::errSecNotAvailable;
    }
    std::int32_t deleteGenericPassword(std::string_view, std::string_view) override {
        return platform::keychain::errSecNotAvailable;
    }
};

}  // namespace account::testing
