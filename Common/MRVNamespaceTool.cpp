/*
 * Vets a helper program, runs it once and cuts the namespace out of what it printed. The checks
 * run from the file on disk to the text: file type and permissions, then start, time and size of
 * the run, then encoding and tags. Each stage relies on the one before, and nothing is kept
 * between calls.
 */
#include "Common/MRVNamespaceTool.h"

#include <sys/stat.h>

#include <string_view>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "platform/spawn/ChildProcess.h"

namespace {

constexpr std::string_view kOpenTag = "<Namespace>";
constexpr std::string_view kCloseTag = "</Namespace>";
// The executable inside the tool's bundle folder.
constexpr std::string_view kBundleExecutable = "/Contents/MacOS/Gantrel";

}  // namespace

std::optional<std::string> askNamespaceTool(const std::string& candidate,
                                            std::chrono::milliseconds timeout,
                                            const std::function<void(const std::string&)>& log) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0) {
        log("app not found");
        return std::nullopt;
    }
    std::string program = candidate;
    if (S_ISDIR(st.st_mode)) {
        program += kBundleExecutable;
        // This overwrites st, so the checks below judge the executable and not the bundle folder.
        if (::stat(program.c_str(), &st) != 0) {
            log("ERROR: exception : the bundle has no executable: " + program);
            return std::nullopt;
        }
    }
    // Whoever may write the tool could make every device request carry their text.
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        log("ERROR: namespace tool refused (not a file, or writable by others): " + program);
        return std::nullopt;
    }

    auto run =
        platform::spawn::runCapturingOutput(program, {}, timeout, kMRVNamespaceToolMaxOutput);
    if (!run.started) {
        log("ERROR: exception : cannot start " + program);
        return std::nullopt;
    }
    // Output cut off by either limit is dropped unread, even if a complete pair of tags is already
    // in it.
    if (run.timedOut || run.truncated) {
        log(run.timedOut ? "ERROR: namespace tool did not finish in time"
                         : "ERROR: namespace tool output too long");
        return std::nullopt;
    }
    const std::string& out = run.output;
    if (out.empty()) return std::nullopt;
    if (!isValidUtf8(out)) {
        log("ERROR: can not get log from namespace tool");
        return std::nullopt;
    }
    const auto open = out.find(kOpenTag);
    const auto close = out.find(kCloseTag);
    // For "<Namespace>ab</Namespace>" open is 0 and close is 13; the opening tag has 11
    // characters, so 2 are taken from position 11. An empty pair has close at 11 and is refused,
    // as is a closing tag that comes first.
    if (open != std::string::npos && close != std::string::npos && close > open + kOpenTag.size()) {
        return out.substr(open + kOpenTag.size(), close - open - kOpenTag.size());
    }
    log("ERROR: invalid log information : " + out);
    return std::nullopt;
}
