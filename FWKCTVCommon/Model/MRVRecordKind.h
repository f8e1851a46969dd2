// The class-level description of one record kind: what the original answered from class
// methods. Each record class owns one, returned by its static classKind(); two records are of
// the same class exactly when they answer the same kind.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/bundle/BundleResources.h"

class comKorvalenNdLoomfieldScannerMRVAddressRecord;

class MRVRecordKind {
public:
    using Factory = std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> (*)();
    using KindGetter = const MRVRecordKind& (*)();

    struct Description {
        const char* className;     // also the class name in archives
        std::int32_t type;         // 0 contact, 1 fax, 2 e-mail, 3 server, 4 PC fax; -1 base
        std::int32_t maxNumber;    // highest valid number
        std::uint32_t maxMembers;  // group kinds only
        bool isGroup;
        const char* iconName;       // nullptr: no icon
        const char* typeStringKey;  // nullptr: no kind name
        bool retryUntilFound;       // look up icon and name again while missing (logged)
        KindGetter groupClass;      // nullptr: none
        KindGetter memberClass;     // nullptr: none
        Factory make;               // a new record made by the class's own init
    };

    explicit MRVRecordKind(const Description& description) : d_(description) {}
    MRVRecordKind(const MRVRecordKind&) = delete;
    MRVRecordKind& operator=(const MRVRecordKind&) = delete;

    const char* className() const { return d_.className; }
    std::int32_t type() const { return d_.type; }
    std::int32_t maxNumber() const { return d_.maxNumber; }
    std::uint32_t maxMembers() const { return d_.maxMembers; }
    bool isGroup() const { return d_.isGroup; }
    const MRVRecordKind* groupClass() const { return d_.groupClass ? &d_.groupClass() : nullptr; }
    const MRVRecordKind* memberClass() const {
        return d_.memberClass ? &d_.memberClass() : nullptr;
    }
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() const {
        return d_.make();
    }

    // Looked up in the application's bundle once per class (see retryUntilFound).
    std::optional<platform::BundleImage> typeIcon() const;
    std::optional<std::string> typeString() const;

    // The group kinds' shared icon ("group") and word for a group ("IDS_ITEM_GROUP").
    static std::optional<platform::BundleImage> groupIcon();
    static std::string groupString();

private:
    Description d_;
    mutable std::mutex mutex_;
    mutable bool iconLooked_ = false;
    mutable bool stringLooked_ = false;
    mutable std::optional<platform::BundleImage> icon_;
    mutable std::optional<std::string> string_;
};
