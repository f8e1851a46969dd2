// Holds the reference of one found keychain item and lets it go when the holder goes.
#pragma once

#include <memory>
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

    // Where a keychain call puts the reference; null while the holder is new.
    std::unique_ptr<MRVKeychainItemRef>* ref() { return &mRef_; }
    const MRVKeychainItemRef* mRef() const { return mRef_.get(); }
    // Replaces the reference without releasing the old one first.
    void setMRef(std::unique_ptr<MRVKeychainItemRef> ref) { mRef_ = std::move(ref); }

private:
    std::unique_ptr<MRVKeychainItemRef> mRef_;
};
