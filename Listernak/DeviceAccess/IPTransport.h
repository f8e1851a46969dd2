// The network transport: each command block travels as the XOP attachment of a SOAP 1.2 POST
// to the device's "aio-svc" service, and the reply block comes back the same way. A device
// that answers "Session Full" gets the request again, 1 second apart, at most 60 times.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/Transport.h"

namespace Scanner {

class IPTransport : public Transport {
public:
    static constexpr double kDefaultTimeout = 60;
    static constexpr int kMaxSessionFullResends = 60;

    // address: IPv4 or IPv6 address or host name, optionally with ":port". ErrorCodeException
    // -108 when no URL can be made of it.
    IPTransport(const char* address, bool forAddressBook, bool isPlov);
    ~IPTransport() override;

    bool IsDeviceConfigured() override { return true; }
    // A network exchange runs to its own end or deadline.
    void AbortCommand() override {}

    // The reply block of one command block, or none when no usable reply came.
    std::optional<std::vector<std::uint8_t>> SendMessage(const std::vector<std::uint8_t>& block,
                                                         std::uint8_t opcode);
    const std::string& RequestURL() const { return url_; }

    struct ReadLimits {
        double firstByteLimit;
        double waitSlice;
    };
    // How long the device may take to start its reply, and the wait slice after which it is
    // probed, for a command with time-out `commandTimeout`.
    static ReadLimits SelectReadLimits(std::uint8_t opcode, double commandTimeout);

    // The namespace the helper tool printed, kept once it answered; the fall-back otherwise.
    static std::string getNSString_METHOD_NS();
    // The namespace every request of the process carries: the first lookup's answer.
    static const std::string& getCFStringRef_METHOD_NS();
    // That namespace followed by ":Data", the key of the reply block.
    static const std::string& getCFStringRef_METHOD_NS_colon_Data();
    // The bytes are exactly the text.
    static bool EqualData(const std::vector<std::uint8_t>& bytes, const char* text);

    // Every deadline and wait slice multiplied by `scale`.
    static void SetDeadlineScaleForTesting(double scale);
    static void SetNamespaceToolTimeoutForTesting(std::chrono::milliseconds timeout);
    static void ResetMethodNamespaceForTesting();

protected:
    bool ExecuteCommand(std::uint8_t opcode, std::uint8_t* body, std::uint32_t bodyLength,
                        std::uint8_t* replyArea, std::uint32_t replyCapacity) override;

private:
    enum class Outcome { Reply, SessionFull, NoReply };
    struct Attempt {
        Outcome outcome = Outcome::NoReply;
        std::vector<std::uint8_t> block;
    };

    Attempt Exchange(const std::vector<std::uint8_t>& block, double timeout,
                     const ReadLimits& limits);
    // Steps 5 and 6: the reply body by its status, into the block or the caller's buffer.
    void TakeReplyBody(std::uint8_t opcode, std::uint8_t* body, std::uint32_t length,
                       std::uint8_t* replyArea, std::uint32_t replyCapacity);
    void Unpack(std::uint8_t opcode);

    std::string url_;
    std::string netLocation_;
};

}  // namespace Scanner
