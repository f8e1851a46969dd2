/*
 * Picks the log that the process writes to: an installed one if there is one, else a shared
 * instance that forwards to syslog(3). The recording variant keeps the settings from open and
 * setMask and copies them into each entry that passes the mask.
 */
#include "platform/syslog/SystemLog.h"

#include <syslog.h>

#include <atomic>

namespace platform {
namespace {

// Never destroyed: the logger may be used by static destructors.
PosixSystemLog& posixLog() {
    static PosixSystemLog* log = new PosixSystemLog;
    return *log;
}

// Null means syslog(3). The release store pairs with the acquire load, so a thread that sees the
// pointer also sees the object as it was built before.
std::atomic<SystemLog*> gLog{nullptr};

}  // namespace

void PosixSystemLog::open(std::string_view identity, int options, int facility) {
    identity_.assign(identity);
    openlog(identity_.c_str(), options, facility);
}

void PosixSystemLog::setMask(int mask) { setlogmask(mask); }

// A string_view need not end in a null byte, so the length is passed as the precision.
void PosixSystemLog::send(int priority, std::string_view text) {
    syslog(priority, "%.*s", static_cast<int>(text.size()), text.data());
}

void PosixSystemLog::close() { closelog(); }

void RecordingSystemLog::open(std::string_view identity, int options, int facility) {
    identity_.assign(identity);
    options_ = options;
    facility_ = facility;
    open_ = true;
}

void RecordingSystemLog::send(int priority, std::string_view text) {
    // syslog(3) drops a message whose priority the mask does not allow.
    if ((LOG_MASK(LOG_PRI(priority)) & mask_) == 0) return;
    entries_.push_back(Entry{identity_, options_, facility_, mask_, priority, std::string(text)});
}

SystemLog& systemLog() {
    SystemLog* installed = gLog.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : posixLog();
}

void setSystemLogForTesting(SystemLog* log) { gLog.store(log, std::memory_order_release); }

}  // namespace platform
