/*
 * Turns the error numbers that pthread functions return into exceptions, so callers of the thread,
 * mutex and condition wrappers check no return codes. ThrowIfFailed does this for the calls that
 * carry a line constant, while TimedWait sorts its own result because a timeout is an ordinary
 * answer there. Results of the destroy calls are ignored in the destructors.
 */
#include "Listernak/Common/Utilities/PThreadUtils.h"

#include <cerrno>

#include "Listernak/Common/MacUtilities/Exceptions.h"

namespace {

// Where the diagnostic line says a failure was thrown.
constexpr const char* kSource = "DeviceAccess/../Common/Utilities/PThreadUtils";
// Fixed numbers printed in the diagnostic, independent of where the calls stand below; the tests
// expect 99 for Lock and 101 for Unlock.
constexpr int kCreateLine = 53;
constexpr int kJoinLine = 60;
constexpr int kMutexInitLine = 91;
constexpr int kLockLine = 99;
constexpr int kUnlockLine = 101;
constexpr int kConditionInitLine = 112;
constexpr int kSignalLine = 120;
constexpr int kWaitLine = 122;

void ThrowIfFailed(int error, int line) {
    if (error != 0) MacUtilities::ThrowErrorCode(kSource, line, error);
}

}  // namespace

void PThread::Create(StartRoutine start, void* argument, const pthread_attr_t* attributes) {
    ThrowIfFailed(pthread_create(&thread_, attributes, start, argument), kCreateLine);
    // Reached only after pthread_create succeeded, so Join never waits on a handle that was not
    // filled in.
    created_ = true;
}

void* PThread::Join() {
    if (!created_) return nullptr;
    void* result = nullptr;
    ThrowIfFailed(pthread_join(thread_, &result), kJoinLine);
    // Joining the same pthread_t twice is undefined, so the flag is cleared once the join has
    // succeeded.
    created_ = false;
    return result;
}

PThreadMutex::PThreadMutex(const pthread_mutexattr_t* attributes) {
    ThrowIfFailed(pthread_mutex_init(&mutex_, attributes), kMutexInitLine);
}

PThreadMutex::~PThreadMutex() { pthread_mutex_destroy(&mutex_); }

void PThreadMutex::Lock() { ThrowIfFailed(pthread_mutex_lock(&mutex_), kLockLine); }

void PThreadMutex::Unlock() { ThrowIfFailed(pthread_mutex_unlock(&mutex_), kUnlockLine); }

PThreadCondition::PThreadCondition(const pthread_condattr_t* attributes) {
    ThrowIfFailed(pthread_cond_init(&condition_, attributes), kConditionInitLine);
}

PThreadCondition::~PThreadCondition() { pthread_cond_destroy(&condition_); }

void PThreadCondition::Signal() { ThrowIfFailed(pthread_cond_signal(&condition_), kSignalLine); }

// The caller must hold the mutex; it is released while sleeping and held again on return. Wakeups
// can be spurious, so recheck the awaited state in a loop.
void PThreadCondition::Wait(PThreadMutex& mutex) {
    ThrowIfFailed(pthread_cond_wait(&condition_, mutex.Get()), kWaitLine);
}

bool PThreadCondition::TimedWait(PThreadMutex& mutex, const timespec& deadline) {
    const int error = pthread_cond_timedwait(&condition_, mutex.Get(), &deadline);
    // The mutex is held again after a timeout too, so the caller still has to unlock it.
    if (error == ETIMEDOUT) return false;
    if (error != 0) throw MacUtilities::ErrorCodeException(error);
    return true;
}
