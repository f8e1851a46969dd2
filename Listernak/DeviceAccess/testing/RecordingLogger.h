// A logger for tests: takes every code it is built for and keeps each message with its code.
#pragma once

#include <string>
#include <vector>

#include "Listernak/DeviceAccess/LogUtils.h"

namespace lstktest {

struct LoggedMessage {
    int code;
    std::string text;
};

class RecordingLogger : public LogUtils::Logger {
public:
    // Added to the current registry; removed again on destruction.
    RecordingLogger();
    ~RecordingLogger() override;

    bool IsEnable(int) const override { return true; }
    void StartLog(int code) override { messages_.push_back({code, {}}); }
    void PrintfLog(const char* format, va_list arguments) override;
    void WriteLog(const char* bytes, std::size_t length) override;

    const std::vector<LoggedMessage>& Messages() const { return messages_; }
    void Clear() { messages_.clear(); }

private:
    std::vector<LoggedMessage> messages_;
};

}  // namespace lstktest
