#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

TEST(DispatchTest, ThousandTasksAllRunOnMoreThanOneThread) {
    constexpr int kTasks = 1000;
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;
    std::set<std::thread::id> threads;
    for (int i = 0; i < kTasks; ++i) {
        platform::dispatch::async([&] {
            // Long enough that one worker cannot drain the queue alone.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            if (++done == kTasks) finished.notify_one();
        });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(finished.wait_for(lock, std::chrono::seconds(60), [&] { return done == kTasks; }));
    EXPECT_GT(threads.size(), 1u);
    EXPECT_FALSE(threads.count(std::this_thread::get_id()));
    EXPECT_GE(platform::dispatch::workerCount(), 2u);
}

// A feeder batch queues one page job after another: each must find the worker that ran the
// page before, as that thread's malloc arena still holds the freed page buffers. A pool that
// wakes its workers in turn would leave a page's buffers in every worker's arena.
TEST(DispatchTest, TasksQueuedOneAfterAnotherRunOnTheWorkerThatRanTheLast) {
    constexpr int kTasks = 12;
    std::set<std::thread::id> threads;
    for (int i = 0; i < kTasks; ++i) {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        platform::dispatch::async([&] {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            done = true;
            finished.notify_one();
        });
        std::unique_lock lock(mutex);
        ASSERT_TRUE(finished.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
        lock.unlock();
        // Time for the worker to leave the task and wait again, as between two pages.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(threads.size(), 1u);
}

}  // namespace
