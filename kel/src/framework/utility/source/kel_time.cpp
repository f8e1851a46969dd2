/*
 * Wraps the C library's time functions, taking times as long and writing results into the caller's
 * memory. Null pointers, and text buffers under 26 bytes, are refused before the library is
 * called, with nullptr or -1; difftime() takes plain values and checks nothing.
 */
#include "kel/src/framework/utility/public/kel_time.h"

namespace kel {

namespace {
// The C library's minimum for the asctime format.
constexpr unsigned long time_text_bytes = 26;
}  // namespace

KEL_Mutex KEL_Time::mutex_;

long KEL_Time::time(long* t) {
    if (t == nullptr) {
        return -1;
    }
    const time_t now = ::time(nullptr);
    *t = static_cast<long>(now);
    return *t;
}

char* KEL_Time::asctime(const tm* time, char* buffer, unsigned long length) {
    if (time == nullptr || buffer == nullptr || length < time_text_bytes) {
        return nullptr;
    }
    return ::asctime_r(time, buffer);
}

char* KEL_Time::ctime(const long* t, char* buffer, unsigned long length) {
    if (t == nullptr || buffer == nullptr || length < time_text_bytes) {
        return nullptr;
    }
    // The library call needs the address of a time_t, and a long need not be the same type, hence
    // the converted local copy.
    const time_t value = static_cast<time_t>(*t);
    return ::ctime_r(&value, buffer);
}

double KEL_Time::difftime(long end, long start) {
    return ::difftime(static_cast<time_t>(end), static_cast<time_t>(start));
}

tm* KEL_Time::gmtime(const long* t, tm* out) {
    if (t == nullptr || out == nullptr) {
        return nullptr;
    }
    const time_t value = static_cast<time_t>(*t);
    return ::gmtime_r(&value, out);
}

tm* KEL_Time::localtime(const long* t, tm* out) {
    if (t == nullptr || out == nullptr) {
        return nullptr;
    }
    const time_t value = static_cast<time_t>(*t);
    return ::localtime_r(&value, out);
}

// The library also gives -1 on failure, so a null argument cannot be told from that. A successful
// call normalises the fields of *time in place.
long KEL_Time::mktime(tm* time) { return time == nullptr ? -1 : static_cast<long>(::mktime(time)); }

}  // namespace kel
