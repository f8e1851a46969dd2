/*
 * Puts the shared logger state back to unloaded, holding its mutex throughout.
 */
#include "Logger/testing/LoggerTesting.h"

#include "Logger/LoggerState.h"

void resetLoggerForTesting() {
    LoggerState& s = loggerState();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    resetState(s);
}
