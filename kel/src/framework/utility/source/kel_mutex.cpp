/*
 * Wraps a pthread mutex of the recursive type: the owning thread may lock again and must unlock as
 * often; lock() and unlock() return the pthread code, 0 on success.
 */
#include "kel/src/framework/utility/public/kel_mutex.h"

namespace kel {

KEL_Mutex::KEL_Mutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

KEL_Mutex::~KEL_Mutex() { pthread_mutex_destroy(&mutex_); }

int KEL_Mutex::lock() { return pthread_mutex_lock(&mutex_); }

int KEL_Mutex::unlock() { return pthread_mutex_unlock(&mutex_); }

bool KEL_Mutex::try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }

}  // namespace kel
