#pragma once

// What the processor runs, for the engines that choose a vector build at run time.

namespace kel {

// True when the processor runs AVX2 code; asked once a process.
inline bool cpu_has_avx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

}  // namespace kel
