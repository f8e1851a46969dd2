// One newly made UUID for the life of the object.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace MacUtilities {

class CFUUIDFactory {
public:
    // A random UUID; ErrorCodeException -108 when none can be made.
    CFUUIDFactory();
    const std::array<std::uint8_t, 16>& GetUUIDBytes() const { return bytes_; }

    using Source = std::function<std::array<std::uint8_t, 16>()>;
    // Makes every later UUID come from `source` (an empty one restores the random source).
    static void SetSourceForTesting(Source source);

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace MacUtilities
