/*
 * Filters diagnostic lines by category and level and sends those that pass to the system log and
 * to a log file. The body helpers turn a function signature, a line number and a text into one
 * message, the dump functions first turn bytes into text, and both paths end in writeLog. They
 * share one LoggerState, whose mutex guards the category mask, threshold, time stamp flag and file
 * path. writeDump and the body helpers ask the filter before building text, and writeLog asks
 * again under its own lock, because the settings may change in between.
 */
#include "Logger/Logger.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "Logger/LoggerState.h"
#include "platform/clock/Clock.h"
#include "platform/syslog/SystemLog.h"

namespace fs = std::filesystem;

namespace {

// Inclusive limit used by writeDump: 2000 bytes are still dumped, 2001 produce a line with just
// the size.
constexpr std::size_t kMaxDumpBytes = 2000;
const char kHexUpper[] = "0123456789ABCDEF";
const char kHexLower[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint8_t byte, const char* digits) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
}

// The folder part of a path: "a.log" -> "",
// "/a.log" -> "/", "/x/y/a.log" -> "/x/y".
std::string parentOf(const std::string& path) {
    // Trailing slashes go first, so "/x/y/" yields "/x"; the size check keeps a lone "/" intact.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// Loops because write may take only part of the text or be interrupted by a signal. On false, the
// beginning of the text may already be in the file.
bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Failures are silent: the line is lost for the file and the caller is not told. The file is
// opened anew for each line, so nothing stays open between calls.
void appendToFile(const std::string& path, const std::string& line) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        const std::string folder = parentOf(path);
        // A bare file name has no folder part, so it is not created here; an existing regular file
        // of that name is still appended to.
        if (folder.empty()) return;
        if (!fs::exists(folder, ec)) fs::create_directories(folder, ec);
        // symlink_status looks at the link itself, so a dangling link counts as existing and
        // nothing is created in its place.
        if (!fs::exists(fs::symlink_status(path, ec))) {
            // O_EXCL makes creation fail if another process got there first; the open below then
            // uses that process's file.
            const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (created >= 0) ::close(created);
        }
    }
    // O_APPEND moves each write to the current end of the file, so several writers do not
    // overwrite one another. Without O_CREAT, this open fails if the step above left no file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    if (writeAll(fd, line)) ::fsync(fd);
    ::close(fd);
}

// Levels 100, 160 and 180 must match exactly, and 190 upwards count as errors; a level such as 140
// reaches the file but not the system log. writeLog calls this with the logger's mutex held, which
// keeps the open, mask, send and close steps of two threads apart.
void sendToSystemLog(std::int32_t level, const std::string& line, bool fileActive) {
    int mask = 0;
    int priority = 0;
    if (level == kLogLevelDebug) {
        if (!fileActive) return;
        // Debug lines go out as notices, so the mask has to admit LOG_NOTICE.
        mask = LOG_UPTO(LOG_NOTICE);
        priority = LOG_NOTICE;
    } else if (level == kLogLevelInfo) {
        mask = LOG_UPTO(LOG_INFO);
        priority = LOG_INFO;
    } else if (level == kLogLevelWarning) {
        mask = LOG_UPTO(LOG_WARNING);
        priority = LOG_WARNING;
    } else if (level >= kLogLevelError) {
        mask = LOG_MASK(LOG_ERR);
        priority = LOG_ERR;
    } else {
        return;
    }
    platform::SystemLog& log = platform::systemLog();
    log.open("scannerdriver", LOG_PID | LOG_CONS | LOG_NDELAY | LOG_PERROR, LOG_USER);
    log.setMask(mask);
    log.send(priority, line);
    log.close();
}

// The caller holds the state's mutex. With threshold 100 and mask 0x100, category 0x100 at level
// 140 passes, while category 0x1 at the same level fails on the mask. Levels from 190 skip both
// tests.
bool passesFilter(const LoggerState& s, std::uint32_t category, std::int32_t level) {
    return level > 189 || ((level & 0xFF) >= s.threshold &&
                           (category & static_cast<std::uint32_t>(s.categoryMask) & 0xFFFFFF) != 0);
}

// Lets callers skip building a text that writeLog would drop anyway.
bool wouldWrite(std::uint32_t category, std::int32_t level) {
    initLogDataIfNeed();
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    return passesFilter(s, category, level);
}

void writeDump(std::uint32_t category, std::int32_t level, LogBodyTag tag,
               const char* prettyFunction, int line, std::span<const std::uint8_t> data) {
    // Asked first so that a filtered dump costs no hex conversion.
    if (!wouldWrite(category, level)) return;
    if (data.size() > kMaxDumpBytes) {
        writeLogBodyF(category, level, tag, prettyFunction, line,
                      "data too big to export log: (%zu)", data.size());
        return;
    }
    writeLogBody(category, level, tag, prettyFunction, line, GetLogHexData(data));
}

// The leading decimal number of a setting: blanks, an optional sign, digits; 0 when there is
// none, clamped to 32 bits.
std::int64_t leadingInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Clamping inside the loop keeps value * 10 far from 64-bit overflow however many digits
        // follow. The limit is one above the positive maximum so that "-99999999999" can become
        // -2147483648; the last check lowers "99999999999" to 2147483647.
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    value = negative ? -value : value;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    return value;
}

// "{anonymous}::" says nothing in a log line.
std::string withoutAnonymous(std::string_view name) {
    constexpr std::string_view kAnonymous = "{anonymous}::";
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        if (name.substr(i).starts_with(kAnonymous)) {
            i += kAnonymous.size();
        } else {
            out.push_back(name[i++]);
        }
    }
    return out;
}

}  // namespace

std::int32_t logNumberValue(std::string_view text) {
    return static_cast<std::int32_t>(leadingInteger(text));
}

// Names match exactly, including case. Other text is read as a number: "768" is 0x300, DEVICE plus
// IMPORT, and a word without leading digits gives 0, which adds no category.
std::int32_t logCategoryValue(std::string_view name) {
    struct Entry {
        std::string_view name;
        std::uint32_t value;
    };
    static constexpr Entry kTable[] = {
        {"LOWLEVEL", kLogCategoryLowLevel},       {"DEVICE", kLogCategoryDevice},
        {"IMPORT", kLogCategoryImport},           {"GADFILE", kLogCategoryGadFile},
        {"GBKFILE", kLogCategoryGbkFile},         {"ALL", kLogCategoryAll},
        {"APPLICATION", kLogCategoryApplication}, {"FULL", kLogCategoryFull},
    };
    for (const Entry& e : kTable) {
        if (e.name == name) return static_cast<std::int32_t>(e.value);
    }
    return logNumberValue(name);
}

// Text that is neither a listed name nor a number gives 0, the same threshold as "ALL".
std::int32_t logLevelValue(std::string_view name) {
    struct Entry {
        std::string_view name;
        std::int32_t value;
    };
    static constexpr Entry kTable[] = {
        {"NONE", kLogLevelNone},
        {"SEVERE", kLogLevelSevere},
        {"WARNING", kLogLevelWarning},
        {"INFO", kLogLevelInfo},
        {"CONFIG", kLogLevelConfig},
        {"DEBUG", kLogLevelDebug},
        {"DEBUG_FINER", kLogLevelDebugFiner},
        {"DEBUG_FINER2", kLogLevelDebugFiner2},
        {"DEBUG_FINER3", kLogLevelDebugFiner3},
        {"DEBUG_FINER4", kLogLevelDebugFiner4},
        {"DEBUG_FINER5", kLogLevelDebugFiner5},
        {"DEBUG_FINER6", kLogLevelDebugFiner6},
        {"TRACE", kLogLevelTrace},
        {"ALL", kLogLevelAll},
    };
    for (const Entry& e : kTable) {
        if (e.name == name) return e.value;
    }
    return logNumberValue(name);
}

void setLogCategory(std::string_view name) {
    if (name.empty()) return;
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    // Categories accumulate over calls, whereas setLogLevel replaces the earlier threshold.
    s.categoryMask |= logCategoryValue(name);
}

void setLogLevel(std::string_view name) {
    if (name.empty()) return;
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    s.threshold = logLevelValue(name);
}

// The lock is held from the filter check until both outputs are done, so lines from different
// threads keep the same order in each. An empty message writes nothing.
void writeLog(std::uint32_t category, std::int32_t level, std::string_view message) {
    initLogDataIfNeed();
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    if (message.empty()) return;
    if (!passesFilter(s, category, level)) return;

    std::string line;
    if (s.timeStamp) {
        const platform::Clock& clock = platform::clock();
        line = formatLogTimeStamp(clock.toLocal(clock.now()));
        line.push_back(':');
    }
    line.append(message);
    line.push_back('\n');

    // With the threshold at NONE, lines from level 190 still reach the system log but not the
    // file.
    const bool fileActive = s.logFilePath.has_value() && s.threshold != kLogLevelNone;
    sendToSystemLog(level, line, fileActive);
    if (fileActive) appendToFile(*s.logFilePath, line);
}

// Level 100 in category 0x100 is packed as 0x10064. The mask is shifted to meet the category bits,
// and levels from 190 get no exemption here, unlike in passesFilter.
bool isLogEnable(std::uint32_t packed) {
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    const std::int32_t levelByte = static_cast<std::int32_t>(packed & 0xFF);
    return levelByte >= s.threshold &&
           (packed & (static_cast<std::uint32_t>(s.categoryMask) << 8)) != 0;
}

// Follows links, so a dangling link gives false, as do directories and paths whose status cannot
// be read.
bool fileExist(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    const fs::file_status st = fs::status(fs::path(path), ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

std::string GetLogHexData(std::span<const std::uint8_t> data) {
    if (data.empty()) return "[ empty data ]";
    std::string out = "data length = " + std::to_string(data.size()) + "\n     ";
    // Three characters per byte and six per row break, with room for one break more than a full
    // last row needs.
    out.reserve(out.size() + data.size() * 3 + (data.size() / 16 + 1) * 6);
    for (std::size_t i = 0; i < data.size(); ++i) {
        appendHex(out, data[i], kHexUpper);
        out.push_back(' ');
        if ((i + 1) % 16 == 0) out.append("\n     ");
    }
    return out;
}

// The logged function and line are those of this dump function, not of its caller.
void LogHexData(std::span<const std::uint8_t> data) {
    writeDump(kLogCategoryLowLevel, kLogLevelDebug, LogBodyTag::Plain, __PRETTY_FUNCTION__,
              __LINE__, data);
}

void LogHexData_Trace(std::span<const std::uint8_t> data) {
    writeDump(kLogCategoryLowLevel, kLogLevelTrace, LogBodyTag::Plain, __PRETTY_FUNCTION__,
              __LINE__, data);
}

void LogHexDataError(std::span<const std::uint8_t> data) {
    writeDump(kLogCategoryDevice, kLogLevelError, LogBodyTag::Error, __PRETTY_FUNCTION__, __LINE__,
              data);
}

void LogTraceData(std::span<const std::uint8_t> data) {
    {
        // The inner block releases the mutex before MRV_LOG_TRACE, whose path locks it again.
        LoggerState& s = loggerState();
        std::lock_guard lock(s.mutex);
        if (!s.logFilePath.has_value() || s.threshold == kLogLevelNone || data.empty()) return;
    }
    std::string text = "<";
    text.reserve(data.size() * 2 + data.size() / 4 + 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 4 == 0) text.push_back(' ');
        appendHex(text, data[i], kHexLower);
    }
    text.push_back('>');
    MRV_LOG_TRACE(text);
}

// Goes out at the error level, which passes the filter whatever the settings, so the text is built
// without asking first.
void LogTraceDataInString(std::span<const std::uint8_t> data) {
    std::string text;
    if (data.empty()) {
        text = "[ empty data ]";
    } else {
        text = "data length = " + std::to_string(data.size()) + "\n     ";
        for (std::size_t i = 0; i < data.size(); ++i) {
            const std::uint8_t b = data[i];
            // Each byte takes three columns, so rows line up: 'A' becomes " A " and a line feed
            // "0A ". A blank is 32, outside the range, and shows as "20 ".
            if (b >= 33 && b <= 126) {
                text.push_back(' ');
                text.push_back(static_cast<char>(b));
                text.push_back(' ');
            } else {
                appendHex(text, b, kHexUpper);
                text.push_back(' ');
            }
            if ((i + 1) % 16 == 0) text.append("\n     ");
        }
    }
    MRV_LOG_ERROR("\n" + text);
}

std::string logFunctionName(std::string_view pretty) {
    // Drop GCC's " [with T = ...]" note, then take the last blank-separated word (outside
    // brackets) before the parameter list.
    if (const auto with = pretty.find(" [with "); with != std::string_view::npos) {
        pretty = pretty.substr(0, with);
    }
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        const char c = pretty[i];
        if (c == '<' || c == '[') {
            ++depth;
        } else if (c == '>' || c == ']') {
            // The guard keeps depth from going negative on names such as "operator->", whose '>'
            // has no opening partner.
            if (depth > 0) --depth;
        } else if (depth == 0 && c == ' ') {
            start = i + 1;
        } else if (depth == 0 && c == '(') {
            std::string_view name = pretty.substr(start, i - start);
            // In "bool A::operator()(int)" the first parenthesis belongs to the name, so two more
            // characters are kept, giving "A::operator()".
            if (name.ends_with("operator") && pretty.substr(i).starts_with("()(")) {
                return withoutAnonymous(pretty.substr(start, i + 2 - start));
            }
            return withoutAnonymous(name);
        }
    }
    return withoutAnonymous(pretty);
}

std::string formatLogBody(LogBodyTag tag, std::string_view function, int line,
                          std::string_view text) {
    std::string body = "<";
    body.append(function);
    body.push_back(':');
    body.append(std::to_string(line));
    body.push_back('>');
    switch (tag) {
        case LogBodyTag::Plain:
            body.push_back(' ');
            break;
        case LogBodyTag::Error:
            body.append("[LMFD_ERR] ");
            break;
        case LogBodyTag::Fatal:
            body.append("[LMFD_FATAL] ");
            break;
    }
    body.append(text);
    return body;
}

void writeLogBody(std::uint32_t category, std::int32_t level, LogBodyTag tag,
                  const char* prettyFunction, int line, std::string_view text) {
    if (!wouldWrite(category, level)) return;
    writeLog(category, level, formatLogBody(tag, logFunctionName(prettyFunction), line, text));
}

void writeLogBodyF(std::uint32_t category, std::int32_t level, LogBodyTag tag,
                   const char* prettyFunction, int line, const char* format, ...) {
    if (!wouldWrite(category, level)) return;
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it runs on a copy and leaves args for the real
    // formatting.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // One extra byte holds the terminating zero vsnprintf writes: "read 5 bytes" needs 13,
        // then shrinks to 12. An empty or failed format leaves the text empty, and the line is
        // still written with its prefix.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    writeLogBody(category, level, tag, prettyFunction, line, text);
}
