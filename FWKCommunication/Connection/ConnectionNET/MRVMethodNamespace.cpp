#include "FWKCommunication/Connection/ConnectionNET/MRVMethodNamespace.h"

#include <sys/stat.h>
#include <syslog.h>

#include <mutex>
#include <optional>

#include "FWKCommunication/Connection/ConnectionNET/MRVUtf8.h"
#include "platform/paths/InstallPaths.h"
#include "platform/spawn/ChildProcess.h"
#include "platform/syslog/SystemLog.h"

namespace {

constexpr std::string_view kOpenTag = "<Namespace>";
constexpr std::string_view kCloseTag = "</Namespace>";
// The executable inside the tool's bundle folder.
constexpr std::string_view kBundleExecutable = "/Contents/MacOS/Gantrel";
// The tool prints one short line; anything far longer is not its answer.
constexpr std::size_t kMaxToolOutput = 64 * 1024;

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

// One run of the tool at `candidate`; the namespace or none.
std::optional<std::string> askTool(const std::string& candidate,
                                   std::chrono::milliseconds timeout) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0) {
        systemLogLine("app not found");
        return std::nullopt;
    }
    std::string program = candidate;
    if (S_ISDIR(st.st_mode)) {
        program += kBundleExecutable;
        if (::stat(program.c_str(), &st) != 0) {
            systemLogLine("ERROR: exception : the bundle has no executable: " + program);
            return std::nullopt;
        }
    }
    // Whoever may write the tool could make every device request carry their text.
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        systemLogLine("ERROR: namespace tool refused (not a file, or writable by others): " +
                      program);
        return std::nullopt;
    }

    auto run = platform::spawn::runCapturingOutput(program, {}, timeout, kMaxToolOutput);
    if (!run.started) {
        systemLogLine("ERROR: exception : cannot start " + program);
        return std::nullopt;
    }
    if (run.timedOut || run.truncated) {
        systemLogLine(run.timedOut ? "ERROR: namespace tool did not finish in time"
                                   : "ERROR: namespace tool output too long");
        return std::nullopt;
    }
    const std::string& out = run.output;
    if (out.empty()) return std::nullopt;
    if (!MRVIsUtf8(out)) {
        systemLogLine("ERROR: can not get log from namespace tool");
        return std::nullopt;
    }
    const auto open = out.find(kOpenTag);
    const auto close = out.find(kCloseTag);
    if (open != std::string::npos && close != std::string::npos && close > open + kOpenTag.size()) {
        return out.substr(open + kOpenTag.size(), close - open - kOpenTag.size());
    }
    systemLogLine("ERROR: invalid log information : " + out);
    return std::nullopt;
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
    auto ns = askTool(candidate, timeout);
    if (!ns) return std::string(kMRVFixedMethodNamespace);
    std::lock_guard lock(gLock);
    if (!g_ns_str) g_ns_str = std::move(*ns);
    return *g_ns_str;
}

const std::string& getCFStringRef_METHOD_NS() {
    {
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
