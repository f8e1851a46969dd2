/*
 * Registers itself with LogUtils while it lives and gathers the formatted and raw pieces that
 * follow a StartLog into one message.
 */
#include "Listernak/DeviceAccess/testing/RecordingLogger.h"

#include <cstdio>

namespace lstktest {

RecordingLogger::RecordingLogger() { LogUtils::AddLogger(this); }

RecordingLogger::~RecordingLogger() { LogUtils::RemoveLogger(this); }

void RecordingLogger::PrintfLog(const char* format, va_list arguments) {
    va_list copy;
    // Measuring uses up a va_list, so it runs on a copy and leaves the original for the real
    // formatting.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    if (messages_.empty()) messages_.push_back({0, {}});
    messages_.back().text += text;
}

void RecordingLogger::WriteLog(const char* bytes, std::size_t length) {
    if (messages_.empty()) messages_.push_back({0, {}});
    messages_.back().text.append(bytes, length);
}

}  // namespace lstktest
