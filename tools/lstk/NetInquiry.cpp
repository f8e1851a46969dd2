// lstk net-inquiry ADDR: Inquiry through the network transport; prints vendor and product.
// ADDR is an IPv4 or IPv6 address or host name, optionally with ":port".
#include <cstdio>
#include <exception>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/IPTransport.h"
#include "tools/lstk/Commands.h"

namespace lstk_tool {

int NetInquiry(const char* address) {
    try {
        // The device operations always address the address-book service.
        Scanner::IPTransport transport(address, true, false);
        Scanner::InquiryData inquiry;
        if (!transport.Inquiry(inquiry)) {
            std::fputs("lstk: the transport refused the command\n", stderr);
            return 1;
        }
        std::printf("vendor: %s\nproduct: %s\nrevision: %s\n", inquiry.vendorID, inquiry.productID,
                    inquiry.productRevision);
        return 0;
    } catch (const MacUtilities::ErrorCodeException& e) {
        std::fprintf(stderr, "lstk: net-inquiry failed: %lld\n",
                     static_cast<long long>(e.GetErrorCode()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lstk: net-inquiry failed: %s\n", e.what());
    }
    return 1;
}

}  // namespace lstk_tool
