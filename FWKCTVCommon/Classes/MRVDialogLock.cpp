/*
 * Hands out one function-local lock and condition, each built on first use.
 */
#include "FWKCTVCommon/Classes/MRVDialogLock.h"

std::recursive_mutex& mrvDialogLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::condition_variable_any& mrvDialogStateChanged() {
    static std::condition_variable_any changed;
    return changed;
}
