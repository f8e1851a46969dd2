// The connection record: one device and the protocol options of its model. Every
// communication class receives a copy; it crosses library boundaries by value, so its layout
// (declaration order, natural alignment) must not change.
#pragma once

#include <cstdint>

struct _MRVDeviceInfor {
    std::int32_t type;  // 1: USB, 0: network; no connection for any other value
    char ip[513];       // zero-terminated address or host name (network)
    std::uint32_t usbLocationID;
    // Flags: set when the byte is not 0.
    std::uint8_t isSupportBackSideDevice;
    std::uint8_t isForAddressBook;
    std::uint8_t isUseMethod_NS_ZU;
    std::uint8_t isUseWakeup;
    std::uint8_t isUseBF_K;
    std::uint8_t isUseBF_I;
    std::uint8_t isUseBF_X;
    std::uint8_t isUseH1Encd;
    std::uint8_t isUseConnMthdZU;
};

// Values of _MRVDeviceInfor::type.
inline constexpr std::int32_t kMRVDeviceTypeNetwork = 0;
inline constexpr std::int32_t kMRVDeviceTypeUSB = 1;
