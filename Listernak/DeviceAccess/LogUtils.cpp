/*
 * Sends log messages to the loggers of the current registry, or to standard error when there is
 * none to send to. Log formats the whole message for each logger, while LogStream starts the
 * message and returns a stream whose buffer passes each piece of text on. Both call StartLog on
 * the loggers before any text follows. The shared state is two pointers: one owns the registry
 * made here, the other names the one in use.
 */
#include "Listernak/DeviceAccess/LogUtils.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/clock/Clock.h"

namespace LogUtils {
namespace {

std::unique_ptr<Infrastructure> ownedRegistry;
// May name a registry that ownedRegistry does not hold, set through SetInfrastructure; that one
// must outlive its use here.
Infrastructure* currentRegistry = nullptr;

bool HasLoggers() { return currentRegistry != nullptr && !currentRegistry->Loggers().empty(); }

}  // namespace

// The buffer refers to the logger list itself, so later additions and removals take effect without
// rebuilding the stream. The members must stay declared in this order, as each is built from the
// one before.
Infrastructure::Infrastructure() : buffer_(loggers_), stream_(&buffer_) {}

void Infrastructure::Add(Logger* logger) {
    // Compared by address; a logger listed twice would get each message twice.
    if (std::find(loggers_.begin(), loggers_.end(), logger) == loggers_.end()) {
        loggers_.push_back(logger);
    }
}

void Infrastructure::Remove(Logger* logger) {
    loggers_.erase(std::remove(loggers_.begin(), loggers_.end(), logger), loggers_.end());
}

Infrastructure::FanOut::int_type Infrastructure::FanOut::overflow(int_type c) {
    // End-of-file is no character to write; not_eof returns a value that signals success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    for (Logger* logger : loggers_) logger->WriteLog(&character, 1);
    return c;
}

std::streamsize Infrastructure::FanOut::xsputn(const char* text, std::streamsize count) {
    for (Logger* logger : loggers_) logger->WriteLog(text, static_cast<std::size_t>(count));
    // WriteLog returns nothing, so the full count is reported and the stream stays usable.
    return count;
}

Infrastructure* InitInfrastructure() {
    auto fresh = std::make_unique<Infrastructure>();
    // Switched before the next line destroys the registry owned so far, so the pointer never names
    // a freed one.
    currentRegistry = fresh.get();
    ownedRegistry = std::move(fresh);
    return currentRegistry;
}

void SetInfrastructure(Infrastructure* registry) { currentRegistry = registry; }

void AddLogger(Logger* logger) {
    if (currentRegistry != nullptr) currentRegistry->Add(logger);
}

void RemoveLogger(Logger* logger) {
    if (currentRegistry != nullptr) currentRegistry->Remove(logger);
}

bool IsLoggingEnable(int code) {
    if (currentRegistry == nullptr) return false;
    const auto& loggers = currentRegistry->Loggers();
    return loggers.empty() || std::any_of(loggers.begin(), loggers.end(),
                                          [code](const Logger* l) { return l->IsEnable(code); });
}

namespace {

// Without a logger: the time stamp and the code, then the message.
void WriteStderrHeader(int code) {
    std::fprintf(stderr, "%s fac=%08x ", GetTimeStamp().c_str(), static_cast<unsigned>(code));
}

void WriteMessage(int code, const char* format, va_list arguments) {
    if (HasLoggers()) {
        // IsEnable is not asked here; the code reaches each logger through StartLog.
        for (Logger* logger : currentRegistry->Loggers()) logger->StartLog(code);
        for (Logger* logger : currentRegistry->Loggers()) {
            va_list copy;
            // Formatting uses up a va_list, so each logger needs its own copy.
            va_copy(copy, arguments);
            logger->PrintfLog(format, copy);
            va_end(copy);
        }
    } else {
        WriteStderrHeader(code);
        std::vfprintf(stderr, format, arguments);
    }
}

}  // namespace

void Log(int code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    try {
        WriteMessage(code, format, arguments);
    } catch (...) {
        // Logging never fails its caller.
    }
    va_end(arguments);
}

std::ostream& LogStream(int code) {
    try {
        if (HasLoggers()) {
            for (Logger* logger : currentRegistry->Loggers()) logger->StartLog(code);
            return currentRegistry->Stream();
        }
        WriteStderrHeader(code);
    } catch (...) {
        // Logging never fails its caller.
    }
    return std::cerr;
}

std::string GetTimeStamp() {
    const platform::Clock& clock = platform::clock();
    const platform::LocalTime t = clock.toLocal(clock.now());
    // Leaves two digits: 1999 gives 99, and 2024 gives 124, then 24.
    int year = t.year - 1900;
    if (year >= 100) year -= 100;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

}  // namespace LogUtils
