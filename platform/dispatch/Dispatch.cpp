#include "platform/dispatch/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform::dispatch {
namespace {

class WorkerPool {
public:
    WorkerPool() : count_(std::max<std::size_t>(2, std::thread::hardware_concurrency())) {
        idle_.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            // Detached: the pool lives as long as the process and exit must not wait for it.
            std::thread([this] { work(); }).detach();
        }
        // Every worker waits before the first task comes: one that started late would
        // otherwise become the last idle one and take the next task from a warm one.
        std::unique_lock lock(mutex_);
        allStarted_.wait(lock, [this] { return started_ == count_; });
    }

    // A task goes to the worker that became idle last, not to each in turn: work queued one
    // item after another (a feeder batch's pages) stays on one thread, whose malloc arena then
    // serves every item again instead of each worker's arena keeping an item's freed buffers.
    void push(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        if (idle_.empty()) {
            tasks_.push_back(std::move(task));
            return;
        }
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->task = std::move(task);
        worker->wake.notify_one();
    }

    std::size_t count() const { return count_; }

private:
    struct Worker {
        std::condition_variable wake;
        std::function<void()> task;  // handed over while the worker waits
    };

    [[noreturn]] void work() {
        Worker self;
        std::unique_lock lock(mutex_);
        if (++started_ == count_) allStarted_.notify_one();
        for (;;) {
            std::function<void()> task;
            if (tasks_.empty()) {
                idle_.push_back(&self);
                self.wake.wait(lock, [&] { return static_cast<bool>(self.task); });
                task = std::move(self.task);
                self.task = nullptr;
            } else {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            lock.unlock();
            task();
            task = nullptr;  // what it holds may queue work: released before the lock is taken
            lock.lock();
        }
    }

    const std::size_t count_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;  // only while no worker is idle
    std::vector<Worker*> idle_;                // the last one became idle last
    std::size_t started_ = 0;
    std::condition_variable allStarted_;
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
