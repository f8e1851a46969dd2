// A keychain that refuses every call with one status, as the Secret Service stand-in does when
// no Secret Service runs in the session.
#pragma once

#include "platform/keychain/Keychain.h"

class FailingKeychain final : public platform::keychain::Keychain {
public:
    explicit FailingKeychain(std::int32_t status) : status_(status) {}
    std::int32_t findGenericPassword(std::string_view, std::string_view,
                                     platform::keychain::SecretText*) override {
        return status_;
    }
    std::int32_t addGenericPassword(std::string_view, std::string_view, std::string_view) override {
        return status_;
    }
    std::int32_t modifyGenericPassword(std::string_view, std::string_view,
                                       std::string_view) override {
        return status_;
    }
    std::int32_t deleteGenericPassword(std::string_view, std::string_view) override {
        return status_;
    }

private:
    std::int32_t status_;
};
