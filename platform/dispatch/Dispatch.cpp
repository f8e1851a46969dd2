#include "platform/dispatch/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::dispatch {
namespace {

class WorkerPool {
public:
    WorkerPool() : count_(std::max<std::size_t>(2, std::thread::hardware_concurrency())) {
        for (std::size_t i = 0; i < count_; ++i) {
            // Detached: the pool lives as long as the process and exit must not wait for it.
            std::thread([this] { work(); }).detach();
        }
    }

    void push(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_one();
    }

    std::size_t count() const { return count_; }

private:
    [[noreturn]] void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    const std::size_t count_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

WorkerPool& pool() {
    // Never destroyed: detached workers may still wait on it while the process exits.
    static WorkerPool* const instance = new WorkerPool;
    return *instance;
}

}  // namespace

void async(std::function<void()> task) {
    if (task) pool().push(std::move(task));
}

std::size_t workerCount() { return pool().count(); }

}  // namespace platform::dispatch
