// The SOAP method namespace of devices whose requests carry the helper tool's namespace. The
// tool (Gantrel) is run the first time the namespace is needed; its answer is kept for the
// life of the process. Until it gives one, every call falls back to the fixed namespace and
// tries the tool again.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

inline constexpr std::string_view kMRVFixedMethodNamespace =
    "urn:uuid:7BA95E16-D50C-4b41-96AB-923C11E4ED0E";

// The namespace; the fixed one when the tool gives no usable answer. Never empty.
std::string getNSString_METHOD_NS();
// The namespace as fixed at the first call of each, whatever that call got; valid for the
// life of the process.
const std::string& getCFStringRef_METHOD_NS();
// The namespace followed by ":Data", likewise.
const std::string& getCFStringRef_METHOD_NS_colon_Data();

// How long the tool may take before it is ended and the fixed namespace serves.
void setMethodNamespaceToolTimeoutForTesting(std::chrono::milliseconds timeout);
// Forgets every kept value.
void resetMethodNamespaceForTesting();
