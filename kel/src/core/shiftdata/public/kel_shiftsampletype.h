#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kel/src/framework/base/public/kel_datatype.h"

namespace kel {

class KEL_Engine;

static_assert(std::is_signed_v<char>, "the shift engines take char as the signed 8-bit sample");

// Calls fn with a zero of the integer sample type that (bits, type) selects: 8 and 16 bits give
// their own types, any other count the 32-bit ones; u_integer gives the unsigned type and every
// other descriptor (null included) the signed one.
template <class Fn>
KEL_Engine* kel_with_shift_sample_type(unsigned bits, const KEL_DataType* type, Fn&& fn) {
    const bool is_unsigned = type == KEL_DataType::u_integer_id;
    switch (bits) {
        case 8:
            return is_unsigned ? fn(static_cast<unsigned char>(0)) : fn(static_cast<char>(0));
        case 16:
            return is_unsigned ? fn(static_cast<unsigned short>(0)) : fn(static_cast<short>(0));
        default:
            return is_unsigned ? fn(0u) : fn(0);
    }
}

// The row loops also get an AVX2 build, chosen at load time: clamping needs unsigned and
// signed 32-bit min and max, which the base instruction set lacks. (clang takes no clones of
// templates; its builds are not the timed ones.)
// Not under ThreadSanitizer: the loader runs the clone resolvers before its runtime is up.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) \
    && !defined(__SANITIZE_THREAD__)
#define KEL_SHIFT_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KEL_SHIFT_ROW_CLONES
#endif

// Maps count samples of Src (row memory, any alignment) through op into Dst samples.
template <class Src, class Dst, class Op>
KEL_SHIFT_ROW_CLONES void kel_map_samples(const unsigned char* in, unsigned char* out,
                                          std::uint64_t count, Op op) {
    for (std::uint64_t i = 0; i < count; ++i) {
        Src v;
        std::memcpy(&v, in + i * sizeof(Src), sizeof(Src));
        const Dst d = static_cast<Dst>(op(v));
        std::memcpy(out + i * sizeof(Dst), &d, sizeof(Dst));
    }
}

}  // namespace kel
