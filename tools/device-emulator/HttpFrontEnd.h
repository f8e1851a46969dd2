// The network side of the emulated device: a small HTTP/1.1 server on a loopback (or a given)
// address that takes the SOAP 1.2 + XOP command requests on "aio-svc/scan" and "aio-svc/abook" and
// answers with the reply block in the same form, or with the "Session Full" SOAP fault.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/device-emulator/DeviceEmulator.h"

namespace device_emulator {

// The command block of a request body, found through the root part's xop:Include; none when
// the package is malformed. contentType is the request's Content-Type value.
std::optional<Bytes> extractCommandBlock(std::string_view contentType,
                                         std::span<const std::uint8_t> body);

class HttpFrontEnd {
public:
    explicit HttpFrontEnd(DeviceEmulator& device);
    ~HttpFrontEnd();  // stops
    HttpFrontEnd(const HttpFrontEnd&) = delete;
    HttpFrontEnd& operator=(const HttpFrontEnd&) = delete;

    // Listens on 127.0.0.1 (or ::1) at port (0: a free one); the port, or none with a message.
    std::optional<std::uint16_t> start(std::uint16_t port, bool ipv6, std::string* error);
    // Listens on a numeric address: IPv4, or IPv6 with its zone ("fe80::1%eth0").
    std::optional<std::uint16_t> startOn(const std::string& address, std::uint16_t port,
                                         std::string* error);
    void stop();
    std::uint16_t port() const { return port_; }
    // The reply's Data element without a prefix (the older form) instead of with one bound to
    // the method namespace.
    void setUnprefixedReplyData(bool unprefixed) { unprefixedReplyData_ = unprefixed; }

private:
    void acceptLoop();
    void serve(int fd);

    DeviceEmulator& device_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> unprefixedReplyData_{false};
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> openFds_;
};

}  // namespace device_emulator
