// What the device operations hand the device layer to build a transport from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Scanner {

class TransportParameter {
public:
    enum Kind : int { kUSBByDeviceIDs = 1, kNetwork = 2, kUSBByLocationID = 3 };

    // isPlov: the device-family flag every transport receives.
    TransportParameter(int kind, bool isPlov) : kind_(kind), isPlov_(isPlov) {}
    virtual ~TransportParameter();
    int GetKind() const { return kind_; }
    bool IsPlov() const { return isPlov_; }

private:
    int kind_;
    bool isPlov_;
};

// The network kind: the device address and whether the address-book endpoint is meant.
class IPTransportParameter : public TransportParameter {
public:
    IPTransportParameter(std::string address, bool isAddressBook, bool isPlov)
        : TransportParameter(kNetwork, isPlov),
          address_(std::move(address)),
          isAddressBook_(isAddressBook) {}
    ~IPTransportParameter() override;
    const std::string& GetAddress() const { return address_; }
    bool IsAddressBook() const { return isAddressBook_; }

private:
    std::string address_;
    bool isAddressBook_;
};

// USB by the bus position of one device (the command-line driver's choice; the device operations
// use the id list).
class USBTransportLocationParameter : public TransportParameter {
public:
    USBTransportLocationParameter(std::uint32_t locationID, bool isPlov)
        : TransportParameter(kUSBByLocationID, isPlov), locationID_(locationID) {}
    std::uint32_t GetLocationID() const { return locationID_; }

private:
    std::uint32_t locationID_;
};

}  // namespace Scanner
