#pragma once

#include <pthread.h>

namespace kel {

class KEL_Mutex;

// Condition variable. Waiters re-check their condition after wait(): notify() wakes them all
// and spurious wake-ups are allowed.
class KEL_Synchronizer {
public:
    KEL_Synchronizer();
    virtual ~KEL_Synchronizer();
    KEL_Synchronizer(const KEL_Synchronizer&) = delete;
    KEL_Synchronizer& operator=(const KEL_Synchronizer&) = delete;

    // The caller holds mutex (locked once); it is released while waiting and held again on
    // return. POSIX result.
    int wait(KEL_Mutex& mutex);
    // Wakes every waiter. POSIX result.
    int notify();

private:
    pthread_cond_t condition_;
};

}  // namespace kel
