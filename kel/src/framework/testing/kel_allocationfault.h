#pragma once

#include <utility>

namespace kel::testing {

// Test only. While alive, makes the n-th allocation (counting from 1) that any
// FaultInjectingMemoryManager on this thread is asked for fail; with keep_failing every later
// one fails as well. fail_at 0 fails nothing and only counts. Scopes nest; the innermost wins.
class AllocationFault {
public:
    explicit AllocationFault(unsigned long fail_at, bool keep_failing = false);
    ~AllocationFault();
    AllocationFault(const AllocationFault&) = delete;
    AllocationFault& operator=(const AllocationFault&) = delete;

    // Allocations asked for so far in this scope.
    unsigned long attempts() const { return attempts_; }
    // Whether a failure was injected.
    bool fired() const { return fired_; }

    // For the memory manager: counts one allocation; true when it is to fail.
    static bool next_fails();

private:
    unsigned long fail_at_;
    bool keep_failing_;
    unsigned long attempts_ = 0;
    bool fired_ = false;
    AllocationFault* outer_;
};

// Runs body(n) once for each allocation the body makes, with the n-th allocation failing,
// and stops after the first run in which no failure fired (the body then ran clean).
// Returns the number of allocations of that clean run.
template <class Body>
unsigned long for_each_allocation_failure(Body&& body, unsigned long limit = 100000) {
    for (unsigned long n = 1; n <= limit; ++n) {
        AllocationFault fault(n);
        body(n);
        if (!fault.fired()) {
            return n - 1;
        }
    }
    return limit;
}

}  // namespace kel::testing
