// Feeds arbitrary reply headers and bodies to the reply extractor: the first line is the
// Content-Type value, the rest the body.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"
#include "platform/syslog/SystemLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Error lines of malformed replies would otherwise go through syslog(3) on every input.
    static platform::DiscardingSystemLog discard;
    platform::setSystemLogForTesting(&discard);
    static comKorvalenNdLoomfieldScannerMRVSoapConnect* conn = [] {
        _MRVDeviceInfor r{};
        std::strcpy(r.ip, "127.0.0.1");
        return new comKorvalenNdLoomfieldScannerMRVSoapConnect(r);
    }();
    const auto* nl = static_cast<const std::uint8_t*>(std::memchr(data, '\n', size));
    const std::size_t headLen = nl == nullptr ? size : static_cast<std::size_t>(nl - data);
    platform::http::HeaderFields header = {
        {"Content-Type", std::string(reinterpret_cast<const char*>(data), headLen)}};
    const std::vector<std::uint8_t> body(data + (nl == nullptr ? size : headLen + 1), data + size);
    std::vector<std::uint8_t> out;
    conn->getCommandsData_with_receivedData_out_Data(&header, &body, &out);
    if (out.size() > body.size()) __builtin_trap();
    return 0;
}
