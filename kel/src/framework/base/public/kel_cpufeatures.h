#pragma once

// What the processor runs, for the engines that choose a vector build at run time.

namespace kel {

// True when the processor runs AVX2 code; asked once a process.
inline bool cpu_has_avx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

// True when the processor runs SSSE3 code; asked once a process.
inline bool cpu_has_ssse3() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has;
}

// The AVX-512 subsets a function may use: __attribute__((target(KEL_AVX512_TARGET))).
#define KEL_AVX512_TARGET "avx512f,avx512bw,avx512dq,avx512vl"

// True when the processor runs code built for KEL_AVX512_TARGET; asked once a process.
inline bool cpu_has_avx512() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") &&
                                                       __builtin_cpu_supports("avx512bw") &&
                                                       __builtin_cpu_supports("avx512dq") &&
                                                       __builtin_cpu_supports("avx512vl"));
    return has;
}

// True when the processor runs code built for KEL_AVX512_TARGET and AVX-512 VBMI's byte
// permutes; asked once a process.
inline bool cpu_has_avx512_vbmi() {
    static const bool has = cpu_has_avx512() && __builtin_cpu_supports("avx512vbmi");
    return has;
}

// True when the processor runs code built for KEL_AVX512_TARGET and AVX-512's 52-bit integer
// multiply-add; asked once a process.
inline bool cpu_has_avx512_ifma() {
    static const bool has = cpu_has_avx512() && __builtin_cpu_supports("avx512ifma");
    return has;
}

}  // namespace kel
