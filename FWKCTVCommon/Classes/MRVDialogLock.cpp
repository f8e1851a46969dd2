#include "FWKCTVCommon/Classes/MRVDialogLock.h"

std::recursive_mutex& mrvDialogLock() {
    static std::recursive_mutex lock;
    return lock;
}
