// The default-priority global queue: tasks run on a process-wide pool of worker threads (one a
// core, at least two), started on first use and kept for the life of the process. A task goes
// to the worker that became idle last, so work queued one item after another stays on one
// thread.
#pragma once

#include <cstddef>
#include <functional>

namespace platform::dispatch {

// Queues the task and returns at once; tasks start in the order they were queued. A task must
// not let an exception escape: the pool would end the process.
void async(std::function<void()> task);

// Threads of the pool (starts it).
std::size_t workerCount();

}  // namespace platform::dispatch
