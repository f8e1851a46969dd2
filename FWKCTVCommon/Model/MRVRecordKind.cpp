/*
 * Finds the icons and names shown for record kinds and keeps them after the first lookup. For a
 * kind's own icon and name, retryUntilFound decides whether a miss is final or looked up again on
 * the next call; one mutex guards both cached values and their flags.
 */
#include "FWKCTVCommon/Model/MRVRecordKind.h"

#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "Logger/Logger.h"

std::optional<platform::BundleImage> MRVRecordKind::typeIcon() const {
    if (d_.iconName == nullptr) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!iconLooked_) {
        icon_ = mrvImageNamed(d_.iconName);
        // Without retry a miss also counts as looked up, so later calls answer none without
        // another search.
        iconLooked_ = icon_.has_value() || !d_.retryUntilFound;
        if (!icon_ && d_.retryUntilFound) MRV_LOG_ERRORF("can not read %s.icns", d_.iconName);
    }
    return icon_;
}

std::optional<std::string> MRVRecordKind::typeString() const {
    if (d_.typeStringKey == nullptr) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!stringLooked_) {
        std::string text = mrvLocalizedString(d_.typeStringKey);
        // A kind name that is only its key was not found in the tables.
        const bool found = text != d_.typeStringKey;
        // Without retry the bare key is kept as the name; with it string_ stays empty.
        if (found || !d_.retryUntilFound) string_ = std::move(text);
        stringLooked_ = found || !d_.retryUntilFound;
        if (!found && d_.retryUntilFound) {
            MRV_LOG_ERRORF("can not read %s string", d_.typeStringKey);
        }
    }
    return string_;
}

std::optional<platform::BundleImage> MRVRecordKind::groupIcon() {
    static const std::optional<platform::BundleImage> icon = mrvImageNamed("group");
    return icon;
}

std::string MRVRecordKind::groupString() {
    static const std::string text = mrvLocalizedString("IDS_ITEM_GROUP");
    return text;
}
