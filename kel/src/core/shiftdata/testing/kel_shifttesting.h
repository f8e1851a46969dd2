/*
 * Lets tests state samples as 64-bit integers, whatever the sample type. run_row() packs the
 * values to bytes, runs them through the chain that append builds, and unpacks the result into an
 * Output with the status and message. All six kinds fit in 64 bits, so expected values can be
 * computed without overflow at the 32-bit limits.
 */
#pragma once

// Test only: integer samples in and out of shift chains.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/framework/base/public/kel_datatype.h"

namespace kel::shift_test {

// One of the six integer sample types.
struct Kind {
    unsigned bits;
    bool is_unsigned;

    const KEL_DataType* type() const {
        return is_unsigned ? KEL_DataType::u_integer_id : KEL_DataType::s_integer_id;
    }
    // Signed 8 bits gives -128 to 127. The 64-bit one keeps the shift by 32 in max() defined,
    // giving 4294967295 for unsigned 32 bits.
    std::int64_t min() const { return is_unsigned ? 0 : -(std::int64_t{1} << (bits - 1)); }
    std::int64_t max() const {
        return is_unsigned ? (std::int64_t{1} << bits) - 1 : (std::int64_t{1} << (bits - 1)) - 1;
    }
    bool operator==(const Kind&) const = default;
};

inline constexpr Kind u8{8, true}, s8{8, false}, u16{16, true}, s16{16, false}, u32{32, true},
    s32{32, false};
inline constexpr Kind kinds[] = {u8, s8, u16, s16, u32, s32};

// Values as packed host-order samples of kind.
inline std::vector<std::uint8_t> pack(const std::vector<std::int64_t>& values, Kind kind) {
    const unsigned size = kind.bits / 8;
    std::vector<std::uint8_t> bytes(values.size() * size);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto bits = static_cast<std::uint64_t>(values[i]);
        // Copies the low bytes only, so -1 becomes FF FF for 16 bits, and a value outside the
        // kind's range loses its high bits without notice.
        std::memcpy(bytes.data() + i * size, &bits, size);  // little-endian host
    }
    return bytes;
}

inline std::vector<std::int64_t> unpack(const std::vector<std::uint8_t>& bytes, Kind kind) {
    const unsigned size = kind.bits / 8;
    // Trailing bytes that do not fill a sample are dropped.
    std::vector<std::int64_t> values(bytes.size() / size);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Starts at zero because the copy fills only the low size bytes.
        std::uint64_t bits = 0;
        std::memcpy(&bits, bytes.data() + i * size, size);
        const std::uint64_t sign = std::uint64_t{1} << (kind.bits - 1);
        // Sign extension by subtraction: FF as signed 8 bits is 255 - 256 = -1, while 7F has no
        // sign bit and stays 127.
        values[i] = !kind.is_unsigned && (bits & sign) != 0
                        ? static_cast<std::int64_t>(bits) - static_cast<std::int64_t>(sign << 1)
                        : static_cast<std::int64_t>(bits);
    }
    return values;
}

struct Output {
    std::vector<std::int64_t> values;
    unsigned status = 0;
    std::string message;
};

// One row of values of kind `from` through append; the output read as kind `to`.
inline Output run_row(const std::vector<std::int64_t>& values, Kind from, Kind to,
                      const std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>& append) {
    codec_test::Job job;
    KEL_Header header(job);
    codec_test::describe(header, values.size(), 1, static_cast<std::uint16_t>(from.bits), 1,
                         KEL_EncodeType::raw());
    header.data_type(from.type());
    const codec_test::Result r = codec_test::run(job, header, pack(values, from), append);
    // The bytes are read as `to` without asking the chain what it produced, so append must end in
    // that kind. Otherwise 16-bit output read as 8 bits yields twice as many values.
    return {unpack(r.bytes, to), r.status, r.message};
}

}  // namespace kel::shift_test
