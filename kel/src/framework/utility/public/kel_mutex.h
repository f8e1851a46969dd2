#pragma once

#include <pthread.h>

namespace kel {

class KEL_Synchronizer;

// Recursive mutex: the owning thread may lock it again and releases it after as many unlocks.
class KEL_Mutex {
public:
    KEL_Mutex();
    virtual ~KEL_Mutex();
    KEL_Mutex(const KEL_Mutex&) = delete;
    KEL_Mutex& operator=(const KEL_Mutex&) = delete;

    // POSIX results: 0 on success.
    int lock();
    int unlock();
    // Takes the mutex when it is free or already owned by the caller, without blocking.
    bool try_lock();

private:
    friend class KEL_Synchronizer;
    pthread_mutex_t mutex_;
};

}  // namespace kel
