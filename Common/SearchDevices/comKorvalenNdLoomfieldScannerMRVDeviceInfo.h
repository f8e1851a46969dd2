/*
 * Holds what is known about one scanner so that it can be named, addressed and compared. The
 * setters store values unchecked, so a property can be absent or hold an empty string, and the two
 * are different states. type() decides how the rest is read: getUniqueName() and isSameDevice()
 * take the USB location into account for USB devices and rely on the name for network ones.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One device found on the network (Bonjour) or on USB. Unset properties are std::nullopt.
class comKorvalenNdLoomfieldScannerMRVDeviceInfo {
public:
    // Values of type(); they differ from the connection record's coding (1 USB, 0 network).
    static constexpr std::int32_t kTypeNone = 0;
    static constexpr std::int32_t kTypeNetwork = 1;
    static constexpr std::int32_t kTypeUSB = 2;

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& modelName() const { return modelName_; }
    void setModelName(std::optional<std::string> v) { modelName_ = std::move(v); }
    const std::optional<std::string>& bounjourProductName() const { return bounjourProductName_; }
    void setBounjourProductName(std::optional<std::string> v) {
        bounjourProductName_ = std::move(v);
    }
    std::int32_t type() const { return type_; }
    void setType(std::int32_t v) { type_ = v; }
    const std::optional<std::string>& ip() const { return ip_; }
    void setIp(std::optional<std::string> v) { ip_ = std::move(v); }
    const std::optional<std::string>& ipv4() const { return ipv4_; }
    void setIpv4(std::optional<std::string> v) { ipv4_ = std::move(v); }
    const std::optional<std::string>& ipv6() const { return ipv6_; }
    void setIpv6(std::optional<std::string> v) { ipv6_ = std::move(v); }
    const std::optional<std::uint32_t>& usbVendorID() const { return usbVendorID_; }
    void setUsbVendorID(std::optional<std::uint32_t> v) { usbVendorID_ = v; }
    const std::optional<std::uint32_t>& usbProductID() const { return usbProductID_; }
    void setUsbProductID(std::optional<std::uint32_t> v) { usbProductID_ = v; }
    const std::optional<std::uint32_t>& usbLocationID() const { return usbLocationID_; }
    void setUsbLocationID(std::optional<std::uint32_t> v) { usbLocationID_ = v; }
    const std::optional<std::uint64_t>& usbSessionID() const { return usbSessionID_; }
    void setUsbSessionID(std::optional<std::uint64_t> v) { usbSessionID_ = v; }

    // USB: "name (location id)"; otherwise the plain name.
    std::optional<std::string> getUniqueName() const;
    // "ip4_<v4>", else "ip6_<v6>", else "".
    std::string ipString() const;
    // The match follows this object's type and is not symmetric. USB needs equal name, vendor,
    // product and location, with the location present; network needs equal names, both set. The
    // type of other is ignored, so a network "Scanner" matches a USB "Scanner" but not the
    // reverse. A null other, or kTypeNone here, gives false.
    bool isSameDevice(const comKorvalenNdLoomfieldScannerMRVDeviceInfo* other) const;

private:
    std::optional<std::string> name_;
    std::optional<std::string> modelName_;
    std::optional<std::string> bounjourProductName_;
    // Until setType() is called the object equals no device, not even one with the same name.
    std::int32_t type_ = kTypeNone;
    std::optional<std::string> ip_;
    // The Bonjour search stores "" here, not nullopt, when a service has no IPv4 address.
    std::optional<std::string> ipv4_;
    std::optional<std::string> ipv6_;
    std::optional<std::uint32_t> usbVendorID_;
    std::optional<std::uint32_t> usbProductID_;
    std::optional<std::uint32_t> usbLocationID_;
    std::optional<std::uint64_t> usbSessionID_;
};
