// The SOAP method namespace of the network transport: asked of the helper tool at the first
// request and kept, whatever the answer, for every request of the process.
#include <syslog.h>

#include <exception>
#include <optional>

#include "Common/MRVNamespaceTool.h"
#include "Listernak/DeviceAccess/IPTransport.h"
#include "platform/paths/InstallPaths.h"
#include "platform/syslog/SystemLog.h"

#ifndef LSTK_NAMESPACE_TOOL_TIMEOUT_MS
#define LSTK_NAMESPACE_TOOL_TIMEOUT_MS 5000
#endif

namespace Scanner {

namespace {

constexpr const char* kFallbackNamespace = "urn:uuid:7BA95E16-D50C-4b41-96AB-923C11E4ED0E";

// Set without a lock: the first command of a process runs on one thread.
std::optional<std::string> gNamespaceText;
std::optional<std::string> gNamespaceString;
std::optional<std::string> gDataKey;
std::chrono::milliseconds gToolTimeout{LSTK_NAMESPACE_TOOL_TIMEOUT_MS};

void SystemLogLine(const std::string& text) {
    auto& log = platform::systemLog();
    log.open("Listernak", LOG_PID, LOG_USER);
    log.setMask(LOG_UPTO(LOG_NOTICE));
    log.send(LOG_NOTICE, text);
    log.close();
}

}  // namespace

std::string IPTransport::getNSString_METHOD_NS() {
    if (gNamespaceText) return *gNamespaceText;
    try {
        // Only the installed tool is run; there is no lookup by bundle identifier here.
        const std::string candidate = platform::paths::gantrelAppPath();
        SystemLogLine("namespace: use app bundle base on fixed path: " + candidate);
        if (auto answer = askNamespaceTool(candidate, gToolTimeout, SystemLogLine)) {
            gNamespaceText = std::move(*answer);
            return *gNamespaceText;
        }
    } catch (const std::exception& e) {
        SystemLogLine(std::string("ERROR: exception : ") + e.what());
    }
    return kFallbackNamespace;
}

const std::string& IPTransport::getCFStringRef_METHOD_NS() {
    if (!gNamespaceString) {
        SystemLogLine("call getCFStringRef_METHOD_NS");
        gNamespaceString = getNSString_METHOD_NS();
    }
    return *gNamespaceString;
}

const std::string& IPTransport::getCFStringRef_METHOD_NS_colon_Data() {
    if (!gDataKey) {
        SystemLogLine("call getCFStringRef_METHOD_NS_colon_Data");
        gDataKey = getCFStringRef_METHOD_NS() + ":Data";
    }
    return *gDataKey;
}

void IPTransport::SetNamespaceToolTimeoutForTesting(std::chrono::milliseconds timeout) {
    gToolTimeout = timeout;
}

void IPTransport::ResetMethodNamespaceForTesting() {
    gNamespaceText.reset();
    gNamespaceString.reset();
    gDataKey.reset();
}

}  // namespace Scanner
