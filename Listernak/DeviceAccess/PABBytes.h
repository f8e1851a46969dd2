// Byte helpers of the address-book block: big-endian numbers, the 16-bit word checksum and the
// fixed-width text fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Common/MRVSecureWipe.h"

namespace PAB {

// A received block whose counts or sizes run past the bytes that came.
class MalformedBlock : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline std::uint8_t* Pack(std::uint8_t* out, std::uint8_t value) {
    out[0] = value;
    return out + 1;
}
inline std::uint8_t* Pack(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
    return out + 2;
}
inline std::uint8_t* Pack(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
    return out + 4;
}

// The big-endian value of T's width at data + offset.
template <class T>
T Scaler(const std::uint8_t* data, std::size_t offset) {
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= 4);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value = (value << 8) | data[offset + i];
    return static_cast<T>(value);
}

// Sum of the big-endian 16-bit words, wrapping at 2^32; a trailing odd byte makes no word.
std::uint32_t CalcCheckSum(const std::uint8_t* data, std::size_t length);

// Packs the object into a scratch buffer of its packed size and sums that. The scratch is
// wiped, since a record may hold a password.
template <class Packable>
std::uint32_t CalcCheckSum(const Packable& object) {
    const std::size_t size = object.GetPackedSize();
    std::vector<std::uint8_t> scratch(size, 0);
    object.Pack(scratch.data());
    const std::uint32_t sum = CalcCheckSum(scratch.data(), size);
    mfp::secureWipe(scratch);
    return sum;
}

// Byte 3 and bytes 10 to 13 of a packed header 1.
void GetCheckSum(const std::uint8_t* header1, std::uint8_t& flag, std::uint32_t& sum);
void SetCheckSum(std::uint8_t* header1, std::uint8_t flag, std::uint32_t sum);

[[noreturn]] void ThrowTooLongSource();

// A text field of N bytes followed by Terminators zero bytes on the wire. The text is a byte
// string; it never holds more than N bytes.
template <std::size_t N, std::size_t Terminators = 2>
class String {
public:
    static constexpr std::size_t kPackedSize = N + Terminators;

    String() = default;
    explicit String(std::string_view text) {
        if (text.size() > N) ThrowTooLongSource();
        text.copy(bytes_.data(), text.size());
    }
    // Reads the wire form; the text ends at the first zero or after N bytes.
    explicit String(const std::uint8_t* wire) {
        for (std::size_t i = 0; i < N; ++i) bytes_[i] = static_cast<char>(wire[i]);
    }
    ~String() { mfp::secureWipe(bytes_.data(), N); }
    String(const String&) = default;
    String& operator=(const String&) = default;

    std::string Text() const {
        std::size_t length = 0;
        while (length < N && bytes_[length] != 0) ++length;
        return std::string(bytes_.data(), length);
    }
    std::uint8_t* Pack(std::uint8_t* out) const {
        for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(bytes_[i]);
        for (std::size_t i = N; i < kPackedSize; ++i) out[i] = 0;
        return out + kPackedSize;
    }

private:
    std::array<char, N> bytes_{};
};

}  // namespace PAB
