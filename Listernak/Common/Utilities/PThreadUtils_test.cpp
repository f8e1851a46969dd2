/*
 * Runs the pthread wrappers against real threads and mutexes: the result of a join, a timed wait
 * that ends by signal or by deadline, and the diagnostic and error number of failing lock calls.
 * FromNow builds the deadlines, and ExpectFailure captures stderr around one failing call to
 * compare the exact line.
 */
#include "Listernak/Common/Utilities/PThreadUtils.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cerrno>
#include <functional>
#include <string>

#include "Listernak/Common/MacUtilities/Exceptions.h"

namespace {

// Gives an absolute time on the real-time clock, which a condition with default attributes
// measures against. For -1000 the quotient is -1 and the remainder 0, so only the seconds move
// back.
timespec FromNow(long milliseconds) {
    timeval now{};
    gettimeofday(&now, nullptr);
    timespec deadline{now.tv_sec + milliseconds / 1000,
                      now.tv_usec * 1000L + (milliseconds % 1000) * 1000000L};
    // pthread_cond_timedwait refuses nanoseconds of a full second or more. At 900000 microseconds
    // plus 200 ms the sum is 1100000000, which becomes one more second and 100000000.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

TEST(PThread, JoinAnswersTheThreadsResultAndNullWithoutAThread) {
    PThread thread;
    EXPECT_EQ(thread.Join(), nullptr);  // never created: no system call
    static int value = 7;
    thread.Create([](void* argument) -> void* { return argument; }, &value);
    EXPECT_EQ(thread.Join(), &value);
    EXPECT_EQ(thread.Join(), nullptr);  // the handle was cleared
}

TEST(PThreadCondition, TimedWaitTellsSignalFromDeadline) {
    PThreadMutex mutex;
    PThreadCondition condition;
    mutex.Lock();
    EXPECT_FALSE(condition.TimedWait(mutex, FromNow(-1000)));  // already passed

    struct Shared {
        PThreadMutex* mutex;
        PThreadCondition* condition;
        bool ready = false;
    } shared{&mutex, &condition};
    PThread signaller;
    signaller.Create(
        [](void* argument) -> void* {
            auto* s = static_cast<Shared*>(argument);
            // The main thread holds the mutex while it creates this thread, so the lock is granted
            // only once TimedWait releases it; the signal cannot fall between the check of ready
            // and the wait.
            PThreadMutexLocker lock(*s->mutex);
            s->ready = true;
            s->condition->Signal();
            return nullptr;
        },
        &shared);
    // A spurious wakeup also returns true and loops, since ready is still false; a timeout ends
    // the loop, so a lost signal fails the test instead of hanging it.
    bool signalled = true;
    while (!shared.ready && signalled) signalled = condition.TimedWait(mutex, FromNow(10000));
    // Must come before Join: after a timeout the signaller may still need this mutex to finish.
    mutex.Unlock();
    signaller.Join();
    EXPECT_TRUE(signalled);
    EXPECT_TRUE(shared.ready);
}

// The diagnostic line of the failing call, then its error number.
void ExpectFailure(const std::function<void()>& call, int line, int error) {
    testing::internal::CaptureStderr();
    try {
        call();
        ADD_FAILURE() << "line " << line << ": no exception";
    } catch (const MacUtilities::ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), error) << "line " << line;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "throw : FILE=DeviceAccess/../Common/Utilities/PThreadUtils, LINE=" +
                  std::to_string(line) + "\n");
}

// An error-checking mutex refuses a second lock and an unlock while it is not held.
TEST(PThreadMutex, FailingCallsWriteTheirLineAndThrowTheErrorNumber) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    PThreadMutex mutex(&attributes);
    // A mutex already initialised is not affected by destroying its attributes.
    pthread_mutexattr_destroy(&attributes);

    mutex.Lock();
    ExpectFailure([&] { mutex.Lock(); }, 99, EDEADLK);
    mutex.Unlock();
    ExpectFailure([&] { mutex.Unlock(); }, 101, EPERM);
}

}  // namespace
