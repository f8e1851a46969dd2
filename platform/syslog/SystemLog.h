// The system log (openlog/setlogmask/syslog/closelog) behind a seam that tests capture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void open(std::string_view identity, int options, int facility) = 0;
    virtual void setMask(int mask) = 0;
    // Sends text as the argument of "%s", never as a format.
    virtual void send(int priority, std::string_view text) = 0;
    virtual void close() = 0;
};

// syslog(3).
class PosixSystemLog final : public SystemLog {
public:
    void open(std::string_view identity, int options, int facility) override;
    void setMask(int mask) override;
    void send(int priority, std::string_view text) override;
    void close() override;

private:
    std::string identity_;  // openlog keeps the pointer
};

// Records every message with the identity, options, facility and mask in force when it was sent.
class RecordingSystemLog final : public SystemLog {
public:
    struct Entry {
        std::string identity;
        int options = 0;
        int facility = 0;
        int mask = 0;
        int priority = 0;
        std::string text;
    };

    void open(std::string_view identity, int options, int facility) override;
    void setMask(int mask) override { mask_ = mask; }
    void send(int priority, std::string_view text) override;
    void close() override { open_ = false; }

    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    bool isOpen() const { return open_; }

private:
    std::string identity_;
    int options_ = 0;
    int facility_ = 0;
    int mask_ = 0xFF;
    bool open_ = false;
    std::vector<Entry> entries_;
};

// Drops everything: for fuzzing, where every malformed input logs an error line.
class DiscardingSystemLog final : public SystemLog {
public:
    void open(std::string_view, int, int) override {}
    void setMask(int) override {}
    void send(int, std::string_view) override {}
    void close() override {}
};

// The process system log: syslog(3) unless a test has installed another.
SystemLog& systemLog();
// Installs a system log (not owned; nullptr restores syslog(3)). For tests.
void setSystemLogForTesting(SystemLog* log);

}  // namespace platform
