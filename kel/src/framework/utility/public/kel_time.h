#pragma once

#include <ctime>

#include "kel/src/framework/utility/public/kel_mutex.h"

namespace kel {

// The C time functions, refusing null arguments instead of crashing, and reentrant.
class KEL_Time {
public:
    // -1 for null: unlike the C function this never gives the time without a variable.
    static long time(long* t);
    // Null when an argument is null or the buffer holds fewer than 26 characters.
    static char* asctime(const tm* time, char* buffer, unsigned long length);
    static char* ctime(const long* t, char* buffer, unsigned long length);
    static double difftime(long end, long start);
    static tm* gmtime(const long* t, tm* out);
    static tm* localtime(const long* t, tm* out);
    static long mktime(tm* time);

    static KEL_Mutex mutex_;
};

}  // namespace kel
