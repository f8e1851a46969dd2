#include <cstdio>

#include "Listernak/DeviceAccess/PlovAccess/ScannerAccessor.h"

namespace Scanner {

namespace {
constexpr int kReserveAttempts = 3;
constexpr std::int64_t kResultReservationConflict = 1008;
}  // namespace

Reserver::Reserver(Accessor& accessor, ReserveRequestType type, const char* codeSet,
                   const char* hostName, const char* userName, const char* groupName,
                   const char* password)
    : accessor_(accessor) {
    for (int attempt = 0;; ++attempt) {
        try {
            accessor_.Reserve(type, codeSet, hostName, userName, groupName, password);
            reserved_ = true;
            return;
        } catch (const MacUtilities::ErrorCodeException& e) {
            // A conflict that outlasts the retries is the caller's to see: the device was
            // never reserved, so nothing may be released for it.
            if (e.GetErrorCode() != kResultReservationConflict || attempt + 1 == kReserveAttempts)
                throw;
            std::fprintf(stderr, "m_Accessor.Reserve failed. retry=%d\n", attempt);
        }
        accessor_.GetWaitClock().SleepMilliseconds(1000);
    }
}

Reserver::~Reserver() {
    if (!reserved_) return;
    try {
        accessor_.Initialize(reason_);
    } catch (...) {
    }
    try {
        accessor_.Release();
    } catch (...) {
    }
}

}  // namespace Scanner
