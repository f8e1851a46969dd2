/*
 * Builds the SOAP POST that carries one command block. MRVSoapPostRequest draws a new boundary,
 * gives it to both the header fields and the body builder, and picks the method namespace from the
 * device record. The service URL is made separately by MRVSoapServiceURL and passed in. Asking for
 * the tool's namespace may run the helper tool, so building a request can block.
 */
#include "FWKCommunication/Connection/ConnectionNET/MRVSoapRequestFormat.h"

#include <uuid/uuid.h>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "FWKCommunication/Connection/ConnectionNET/MRVMethodNamespace.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"

std::string MRVMakeSoapBoundary() {
    uuid_t id;
    uuid_generate(id);
    // A UUID in text form has 36 characters, and uuid_unparse_upper adds a terminating zero.
    char text[37];
    uuid_unparse_upper(id, text);
    return std::string("uuid:") + text;
}

std::optional<std::string> MRVSoapServiceURL(std::string_view address, bool forAddressBook) {
    auto url =
        comKorvalenNdLoomfieldScannerMRVStringUtility::BuildURLString_inAddress_inPort_inPath(
            "http", address, 0, std::nullopt);
    if (!url || url->empty()) return std::nullopt;
    // The path constants have no leading slash, so the base URL has to end with one.
    return *url + std::string(forAddressBook ? kMRVSoapAddressBookPath : kMRVSoapScanPath);
}

platform::http::HeaderFields MRVSoapHeaderFields(std::string_view address,
                                                 std::string_view boundary) {
    return {
        {"Host", platform::http::hostFieldForAddress(address)},
        {"User-Agent", std::string(kMRVSoapUserAgent)},
        {"Content-Type", "Multipart/Related;boundary=\"" + std::string(boundary) +
                             "\";start=\"<id0>\";start-info=\"text/xml\";type=\"application/"
                             "xop+xml\""},
        {"Accept-Language", "en-us"},
        {"Accept-Encoding", "identity"},
    };
}

std::string MRVSoapMethodNamespace(const _MRVDeviceInfor& info) {
    return info.isUseMethod_NS_ZU != 0 ? getNSString_METHOD_NS()
                                       : std::string(kMRVFixedMethodNamespace);
}

platform::http::Request MRVSoapPostRequest(std::string url, std::string_view address,
                                           std::span<const std::uint8_t> command,
                                           const _MRVDeviceInfor& info) {
    // The Content-Type field and the body must carry the same boundary, or the receiver cannot
    // split the parts.
    const std::string boundary = MRVMakeSoapBoundary();
    platform::http::Request request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = MRVSoapHeaderFields(address, boundary);
    request.body =
        comKorvalenNdLoomfieldScannerMRVUtility::setHttpRequestBody_withCommandData_method_String(
            boundary, command, MRVSoapMethodNamespace(info));
    return request;
}
