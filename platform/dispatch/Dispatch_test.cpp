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

}  // namespace
