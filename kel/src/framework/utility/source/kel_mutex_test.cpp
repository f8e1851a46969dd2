/*
 * Exercises the mutex, the synchronizer and the dummy lock, using real threads where ownership or
 * waiting matters. Shared counters are touched only under the mutex, and threads are joined before
 * their results are read.
 */
#include "kel/src/framework/utility/public/kel_mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kel/src/framework/utility/public/kel_lockable.h"
#include "kel/src/framework/utility/public/kel_synchronizer.h"

namespace kel {
namespace {

// A second thread has to ask, because try_lock() on a recursive mutex succeeds for its owner.
bool try_from_other_thread(KEL_Mutex& m) {
    bool taken = false;
    std::thread([&] {
        taken = m.try_lock();
        if (taken) {
            m.unlock();
        }
    }).join();
    return taken;
}

TEST(Mutex, IsRecursiveAndReleasedAfterAsManyUnlocks) {
    KEL_Mutex m;
    EXPECT_EQ(m.lock(), 0);
    EXPECT_EQ(m.lock(), 0);  // the owner does not block
    EXPECT_TRUE(m.try_lock());
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_EQ(m.unlock(), 0);
    // Two lock() calls and one try_lock() made three holds; after two unlocks one is left.
    EXPECT_FALSE(try_from_other_thread(m));
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_TRUE(try_from_other_thread(m));
}

TEST(Synchronizer, NotifyWakesEveryWaiter) {
    KEL_Mutex m;
    KEL_Synchronizer s;
    EXPECT_EQ(s.notify(), 0);  // nobody waiting: nothing happens

    int waiting = 0;
    bool go = false;
    int woken = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            m.lock();
            ++waiting;
            // The loop tests go again after each wake, so a spurious wakeup cannot end the wait
            // early.
            while (!go) {
                s.wait(m);
            }
            ++woken;
            m.unlock();
        });
    }
    // Let all three reach their wait, then wake them with one broadcast.
    for (;;) {
        m.lock();
        const bool all_waiting = waiting == 3;
        if (all_waiting) {
            // Seeing 3 under the mutex means each thread has given it up inside wait(), so the
            // broadcast misses none.
            go = true;
            EXPECT_EQ(s.notify(), 0);
        }
        m.unlock();
        if (all_waiting) {
            break;
        }
        std::this_thread::yield();
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(woken, 3);
}

TEST(DummyLock, AlwaysTakes) {
    KEL_DummyLock lock;
    KEL_Lockable& lockable = lock;
    lockable.lock();
    EXPECT_TRUE(lockable.try_lock());
    lockable.unlock();
}

}  // namespace
}  // namespace kel
