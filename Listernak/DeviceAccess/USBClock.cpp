/*
 * Supplies the tick count and sleeps for the USB code through one global clock that tests can
 * swap.
 */
#include "Listernak/DeviceAccess/USBClock.h"

#include <atomic>

#include "Listernak/Common/MacUtilities/TimeUtilities.h"

namespace Scanner {

namespace {

class SystemUSBClock final : public USBClock {
public:
    std::uint64_t TickCount() override { return SystemWaitClock().TickCount(); }
    void SleepMilliseconds(int milliseconds) override {
        SystemWaitClock().SleepMilliseconds(milliseconds);
    }
    void SleepMicroseconds(std::uint64_t microseconds) override {
        // 2,500,000 microseconds become 2 seconds and 500,000,000 nanoseconds.
        timespec delay{static_cast<time_t>(microseconds / 1000000),
                       static_cast<long>(microseconds % 1000000) * 1000};
        // An interrupted nanosleep writes the time left back into delay, so the next pass sleeps
        // only the remainder.
        while (nanosleep(&delay, &delay) != 0) {
        }
    }
    timespec FutureTime(long milliseconds) override {
        timespec deadline{};
        MacUtilities::GetFutureTime(&deadline, milliseconds);
        return deadline;
    }
};

SystemUSBClock gSystemClock;
std::atomic<USBClock*> gClock{&gSystemClock};

}  // namespace

USBClock& CurrentUSBClock() { return *gClock.load(); }

void SetUSBClockForTesting(USBClock* clock) {
    // The clock is not owned here and must outlive its use; null puts the system clock back.
    gClock.store(clock != nullptr ? clock : &gSystemClock);
}

}  // namespace Scanner
