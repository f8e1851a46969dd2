// Tasks on the global queue that each hold a worker until released: tests take every worker
// to see what waits for one, or check that all of them can still be taken.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dispatch/Dispatch.h"

namespace platform::dispatch::testing {

class HeldWorkers {
public:
    // Queues `count` holding tasks.
    explicit HeldWorkers(std::size_t count) : count_(count) {
        for (std::size_t i = 0; i < count; ++i) {
            async([state = state_] {
                ++state->started;
                std::unique_lock lock(state->mutex);
                state->released.wait(lock, [&] { return state->release; });
            });
        }
    }
    ~HeldWorkers() { release(); }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;

    // True once every task has started, false when `limit` passed first.
    bool waitUntilAllStarted(std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (state_->started < count_) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->release = true;
        }
        state_->released.notify_all();
    }

private:
    // Shared with the tasks, which may still be leaving it when the holder has gone.
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        std::atomic<std::size_t> started{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::size_t count_;
};

}  // namespace platform::dispatch::testing
