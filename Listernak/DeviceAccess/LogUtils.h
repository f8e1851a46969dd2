// The interface library's diagnostic log: a process-wide registry of loggers and the functions
// every part of the library logs through. A log code holds the message level in its low 8 bits
// and the category mask shifted left by 8 above them. Nothing here takes a lock: the registry
// changes only inside Lstk_Initialize and at process exit.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace LogUtils {

class Logger {
public:
    virtual ~Logger() = default;
    virtual bool IsEnable(int code) const = 0;
    virtual void StartLog(int code) = 0;
    virtual void PrintfLog(const char* format, va_list arguments) = 0;
    virtual void WriteLog(const char* bytes, std::size_t length) = 0;
};

// Loggers without duplicates, and a stream without a buffer that hands every piece of text to
// WriteLog of each of them at once.
class Infrastructure {
public:
    Infrastructure();
    Infrastructure(const Infrastructure&) = delete;
    Infrastructure& operator=(const Infrastructure&) = delete;

    void Add(Logger* logger);
    void Remove(Logger* logger);
    const std::vector<Logger*>& Loggers() const { return loggers_; }
    std::ostream& Stream() { return stream_; }

private:
    class FanOut : public std::streambuf {
    public:
        explicit FanOut(const std::vector<Logger*>& loggers) : loggers_(loggers) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

    private:
        const std::vector<Logger*>& loggers_;
    };

    std::vector<Logger*> loggers_;
    FanOut buffer_;
    std::ostream stream_;
};

// A new, empty registry made current; the one current before is no longer used.
Infrastructure* InitInfrastructure();
void SetInfrastructure(Infrastructure* registry);
// Both do nothing without a current registry.
void AddLogger(Logger* logger);
void RemoveLogger(Logger* logger);

// False without a registry; true for an empty one (Log then writes to standard error);
// otherwise whether any logger takes the code.
bool IsLoggingEnable(int code);
// One printf-formatted message to every registered logger, or, with none, to standard error
// behind the time stamp and " fac=<code> ".
void Log(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Begins a message written with <<: the registry's stream, or standard error after the header.
std::ostream& LogStream(int code);

// The local time as "yy/mm/dd hh:mm:ss".
std::string GetTimeStamp();

}  // namespace LogUtils
