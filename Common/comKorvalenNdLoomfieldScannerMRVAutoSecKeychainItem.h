// Holds the reference of one found keychain item and lets it go when the holder goes.
#pragma once

#include <optional>
#include <string>

// What a keychain lookup hands back: the item's service and account.
struct MRVKeychainItemRef {
    std::string service;
    std::string account;
};

class comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem {
public:
    comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem() = default;
    ~comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem() { mRef_.reset(); }
    comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem(
        const comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem&) = delete;
    comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem& operator=(
        const comKorvalenNdLoomfieldScannerMRVAutoSecKeychainItem&) = delete;

    // Where a keychain call puts the reference; none while the holder is new.
    std::optional<MRVKeychainItemRef>* ref() { return &mRef_; }
    const std::optional<MRVKeychainItemRef>& mRef() const { return mRef_; }
    // Replaces the reference without releasing the old one first.
    void setMRef(std::optional<MRVKeychainItemRef> ref) { mRef_ = std::move(ref); }

private:
    std::optional<MRVKeychainItemRef> mRef_;
};
