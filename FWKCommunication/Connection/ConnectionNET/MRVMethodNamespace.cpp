/*
 * Obtains the method namespace by running the helper tool and keeps it behind one mutex. The plain
 * getter stores a tool answer but not the fallback, whereas the two reference getters build on it
 * and store whatever their first call produced. The lock is not held while the tool runs, so two
 * threads may both run it, and the first stored value wins.
 */
#include "FWKCommunication/Connection/ConnectionNET/MRVMethodNamespace.h"

#include <syslog.h>

#include <mutex>
#include <optional>

#include "Common/MRVNamespaceTool.h"
#include "platform/paths/InstallPaths.h"
#include "platform/syslog/SystemLog.h"

namespace {

std::mutex gLock;
std::optional<std::string> g_ns_str;
std::optional<std::string> g_str;
std::optional<std::string> g_str_data;
std::chrono::milliseconds gToolTimeout{MRV_NAMESPACE_TOOL_TIMEOUT_MS};

// Lines of this module go to the system log directly.
void systemLogLine(const std::string& text) {
    auto& log = platform::systemLog();
    log.open("scannerdriver", LOG_PID, LOG_USER);
    log.setMask(LOG_UPTO(LOG_NOTICE));
    log.send(LOG_NOTICE, text);
    log.close();
}

}  // namespace

std::string getNSString_METHOD_NS() {
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(gLock);
        if (g_ns_str) return *g_ns_str;
        timeout = gToolTimeout;
    }
    // Only the installed tool is run; it is not looked up by its bundle identifier.
    const std::string candidate = platform::paths::gantrelAppPath();
    systemLogLine("namespace: use app bundle base on fixed path: " + candidate);
    auto ns = askNamespaceTool(candidate, timeout, systemLogLine);
    if (!ns) return std::string(kMRVFixedMethodNamespace);
    // Another thread may have stored an answer while the tool ran. Returning the kept value gives
    // both callers the same text.
    std::lock_guard lock(gLock);
    if (!g_ns_str) g_ns_str = std::move(*ns);
    return *g_ns_str;
}

const std::string& getCFStringRef_METHOD_NS() {
    {
        // This lock must end before getNSString_METHOD_NS() is called, because that takes the same
        // non-recursive mutex and would deadlock.
        std::lock_guard lock(gLock);
        if (g_str) return *g_str;
    }
    systemLogLine("call getCFStringRef_METHOD_NS");
    std::string ns = getNSString_METHOD_NS();
    std::lock_guard lock(gLock);
    if (!g_str) g_str = std::move(ns);
    return *g_str;
}

const std::string& getCFStringRef_METHOD_NS_colon_Data() {
    {
        std::lock_guard lock(gLock);
        if (g_str_data) return *g_str_data;
    }
    systemLogLine("call getCFStringRef_METHOD_NS_colon_Data");
    std::string ns = getNSString_METHOD_NS() + ":Data";
    std::lock_guard lock(gLock);
    if (!g_str_data) g_str_data = std::move(ns);
    return *g_str_data;
}

void setMethodNamespaceToolTimeoutForTesting(std::chrono::milliseconds timeout) {
    std::lock_guard lock(gLock);
    gToolTimeout = timeout;
}

void resetMethodNamespaceForTesting() {
    std::lock_guard lock(gLock);
    g_ns_str.reset();
    g_str.reset();
    g_str_data.reset();
}
