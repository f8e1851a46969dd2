/*
 * Sums packed bytes as big-endian words and reads or writes the flag and sum of a header 1.
 */
#include "Listernak/DeviceAccess/PABBytes.h"

namespace PAB {

std::uint32_t CalcCheckSum(const std::uint8_t* data, std::size_t length) {
    std::uint32_t sum = 0;
    // Written as i + 1 < length because length - 1 would wrap at length 0.
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    }
    return sum;
}

void GetCheckSum(const std::uint8_t* header1, std::uint8_t& flag, std::uint32_t& sum) {
    flag = header1[3];
    sum = Scaler<std::uint32_t>(header1, 10);
}

void SetCheckSum(std::uint8_t* header1, std::uint8_t flag, std::uint32_t sum) {
    header1[3] = flag;
    Pack(header1 + 10, sum);
}

void ThrowTooLongSource() { throw std::out_of_range("PAB::String : too long source."); }

}  // namespace PAB
