// Command-line driver of the interface library's device layer.
//
//   lstk net-inquiry ADDR    Inquiry through the network transport; prints vendor and product.
//
// ADDR is an IPv4 or IPv6 address or host name, optionally with ":port".
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/IPTransport.h"

namespace {

int Usage() {
    std::fputs("usage: lstk net-inquiry ADDR\n", stderr);
    return 2;
}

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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "net-inquiry") == 0) return NetInquiry(argv[2]);
    return Usage();
}
