// What both HTTP engines put into a SOAP request: the boundary, the service paths, the header
// fields and the whole POST.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "FWKCommunication/MRVDeviceInfor.h"
#include "platform/http/HttpMessage.h"

inline constexpr std::string_view kMRVSoapUserAgent = "ScanIPTrans";
inline constexpr std::string_view kMRVSoapScanPath = "aio-svc/scan";
inline constexpr std::string_view kMRVSoapAddressBookPath = "aio-svc/abook";

// "uuid:" and a new UUID in upper-case canonical form (41 characters); new for every request.
std::string MRVMakeSoapBoundary();

// "http://<address>/" and the service path; none when the address gives no URL text.
std::optional<std::string> MRVSoapServiceURL(std::string_view address, bool forAddressBook);

// Host (the address; an IPv6 one in brackets, its zone after "%25"), User-Agent, Content-Type
// (with the boundary), Accept-Language, Accept-Encoding.
platform::http::HeaderFields MRVSoapHeaderFields(std::string_view address,
                                                 std::string_view boundary);

// The helper tool's namespace when the record asks for it, else the fixed one.
std::string MRVSoapMethodNamespace(const _MRVDeviceInfor& info);

// The POST of one command block to the service URL, with a new boundary.
platform::http::Request MRVSoapPostRequest(std::string url, std::string_view address,
                                           std::span<const std::uint8_t> command,
                                           const _MRVDeviceInfor& info);
