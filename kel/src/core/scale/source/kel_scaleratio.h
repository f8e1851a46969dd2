#pragma once

#include <cmath>
#include <cstdint>

namespace kel {

// The nearest whole number to input / output, when the ratio is that number (within the
// double epsilon). A size of 0 or a ratio past 32 bits is no step (and has no defined
// conversion).
inline bool kel_scale_whole_ratio(std::uint64_t input, std::uint64_t output,
                                  std::uint32_t& step) {
    const double ratio = static_cast<double>(input) / static_cast<double>(output);
    if (output == 0 || !(ratio + 0.5 < 4294967296.0)) {
        return false;
    }
    step = static_cast<std::uint32_t>(ratio + 0.5);
    return std::fabs(ratio - step) <= 2.220446049250313e-16;
}

}  // namespace kel
