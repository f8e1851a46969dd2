// The reply reader over arbitrary input: the Content-Type value up to the first line feed, the
// body after it. Bodies are capped so that one input cannot stall the fuzz pass.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/Common/MacUtilities/SOAPResponseHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kMaxInput = 256 * 1024;
    if (size > kMaxInput) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    MacUtilities::HTTPReplyMessage reply;
    reply.header.statusCode = (size % 2 == 0) ? 200 : 500;
    reply.header.headers.emplace_back("Content-Type", input.substr(0, split));
    if (split != std::string::npos) reply.body.assign(input.begin() + split + 1, input.end());
    try {
        MacUtilities::SOAPResponseHandler handler("urn:uuid:7BA95E16-D50C-4b41-96AB-923C11E4ED0E");
        (void)handler.CopyReplyDictionary(reply);
    } catch (const MacUtilities::ErrorCodeException&) {
        // Unparsable documents and non-ASCII part headers are refused this way.
    }
    return 0;
}
