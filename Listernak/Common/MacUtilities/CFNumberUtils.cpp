/*
 * Makes an owned CFNumber from the bits of an unsigned 16-bit value, or throws -108.
 */
#include <cstdint>

#include "Listernak/Common/MacUtilities/CFWrappers.h"

namespace MacUtilities {

namespace {
constexpr const char* kSource = "DeviceAccess/../Common/MacUtilities/CFNumberUtils";
constexpr int kCreateLine = 78;
constexpr std::int64_t kMemFullErr = -108;
}  // namespace

AutoCFNumber::AutoCFNumber(std::uint16_t value, CFAllocatorRef allocator)
    : AutoCFHolder(nullptr, false) {
    // Values above 32767 turn negative: 65535 is stored as -1.
    const auto bits = static_cast<std::int16_t>(value);
    ref_ = CFNumberCreate(allocator, kCFNumberSInt16Type, &bits);
    if (ref_ == nullptr) ThrowErrorCode(kSource, kCreateLine, kMemFullErr);
}

}  // namespace MacUtilities
