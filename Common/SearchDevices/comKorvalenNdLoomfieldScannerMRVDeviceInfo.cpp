/*
 * Derives a device's names and decides whether two records mean the same device. The type steers
 * both: USB records bring in the location, network records go by name alone.
 */
#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVDeviceInfo.h"

namespace {

// A missing value equals nothing, not even another missing value.
template <typename T>
bool equalPresent(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() && b.has_value() && *a == *b;
}

}  // namespace

std::optional<std::string> comKorvalenNdLoomfieldScannerMRVDeviceInfo::getUniqueName() const {
    // "Printer" at location 5 becomes "Printer (5)", which keeps two equal models apart; without a
    // location the plain name is returned.
    if (type_ == kTypeUSB && name_ && usbLocationID_) {
        return *name_ + " (" + std::to_string(*usbLocationID_) + ")";
    }
    return name_;
}

std::string comKorvalenNdLoomfieldScannerMRVDeviceInfo::ipString() const {
    // IPv4 wins when both are set, and an empty string counts as not set.
    if (ipv4_ && !ipv4_->empty()) return "ip4_" + *ipv4_;
    if (ipv6_ && !ipv6_->empty()) return "ip6_" + *ipv6_;
    return "";
}

bool comKorvalenNdLoomfieldScannerMRVDeviceInfo::isSameDevice(
    const comKorvalenNdLoomfieldScannerMRVDeviceInfo* other) const {
    if (other == nullptr) return false;
    if (type_ == kTypeNetwork) return equalPresent(name_, other->name_);
    if (type_ == kTypeUSB) {
        // All four must be present and equal, so a record missing one does not even match itself.
        return equalPresent(name_, other->name_) &&
               equalPresent(usbVendorID_, other->usbVendorID_) &&
               equalPresent(usbProductID_, other->usbProductID_) &&
               equalPresent(usbLocationID_, other->usbLocationID_);
    }
    return false;
}
