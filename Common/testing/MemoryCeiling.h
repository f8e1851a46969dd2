// Test support: runs a piece of work in a child process whose address space may grow by a set
// number of bytes beyond what it already has, as `ulimit -v` would allow a fresh process. The
// allowance starts from the child's size, so a sanitizer's shadow reservations do not count.
#pragma once

#include <cstddef>
#include <functional>

namespace mfp::testing {

enum class CeilingOutcome { kPassed, kFailed, kDied };

// kPassed when work returns true within the allowance, kFailed when it returns false, kDied
// when the child ends otherwise (an allocation failure that aborts, an uncaught exception).
CeilingOutcome RunUnderMemoryCeiling(std::size_t allowance, const std::function<bool()>& work);

inline constexpr std::size_t kOneGiB = std::size_t{1} << 30;

}  // namespace mfp::testing
