/*
 * Keeps a chain of fault scopes per thread: the constructor saves the current scope and takes its
 * place, and the destructor puts it back, so scopes must end in reverse order.
 */
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel::testing {

namespace {
thread_local AllocationFault* current_fault = nullptr;
}

AllocationFault::AllocationFault(unsigned long fail_at, bool keep_failing)
    : fail_at_(fail_at), keep_failing_(keep_failing), outer_(current_fault) {
    current_fault = this;
}

AllocationFault::~AllocationFault() { current_fault = outer_; }

bool AllocationFault::next_fails() {
    AllocationFault* fault = current_fault;
    if (fault == nullptr) {
        return false;
    }
    const unsigned long n = ++fault->attempts_;
    // With fail_at 3 the third attempt fails, and the fourth only with keep_failing.
    const bool fails = fault->fail_at_ != 0 &&
                       (n == fault->fail_at_ || (fault->keep_failing_ && n > fault->fail_at_));
    fault->fired_ = fault->fired_ || fails;
    return fails;
}

}  // namespace kel::testing
