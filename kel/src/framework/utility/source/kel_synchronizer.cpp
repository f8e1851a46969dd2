/*
 * Wraps a pthread condition variable: the caller must hold the mutex when calling wait(), and
 * notify() wakes every waiter, so each must recheck its condition.
 */
#include "kel/src/framework/utility/public/kel_synchronizer.h"

#include "kel/src/framework/utility/public/kel_mutex.h"

namespace kel {

KEL_Synchronizer::KEL_Synchronizer() { pthread_cond_init(&condition_, nullptr); }

KEL_Synchronizer::~KEL_Synchronizer() { pthread_cond_destroy(&condition_); }

int KEL_Synchronizer::wait(KEL_Mutex& mutex) {
    return pthread_cond_wait(&condition_, &mutex.mutex_);
}

int KEL_Synchronizer::notify() { return pthread_cond_broadcast(&condition_); }

}  // namespace kel
