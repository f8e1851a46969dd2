#include "FWKCTVCommon/Classes/MRVDialogLock.h"

std::mutex& mrvDialogLock() {
    static std::mutex lock;
    return lock;
}
