// The clock of the USB discovery: the tick counter of the re-open guard, its sleeps and the
// deadlines of the configuration wait. One per process; tests install a faster one.
#pragma once

#include <cstdint>
#include <ctime>

#include "Listernak/DeviceAccess/Transport.h"

namespace Scanner {

class USBClock : public WaitClock {
public:
    virtual void SleepMicroseconds(std::uint64_t microseconds) = 0;
    // An absolute deadline on the real-time clock, as condition waits take it.
    virtual timespec FutureTime(long milliseconds) = 0;
};

USBClock& CurrentUSBClock();
// nullptr restores the system clock.
void SetUSBClockForTesting(USBClock* clock);

}  // namespace Scanner
