#pragma once

// Sample loops marked with KEL_SCALE_ROW_CLONES also get an AVX2 build, chosen at load time:
// the base instruction set has no 32-bit multiply of packed lanes, no 64-bit compare and no
// signed 32 x 32 -> 64 multiply to vectorise them with. (clang takes no clones of templates;
// its builds are not the timed ones.)
// Not under ThreadSanitizer: the loader runs the clone resolvers before its runtime is up.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) \
    && !defined(__SANITIZE_THREAD__)
#define KEL_SCALE_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KEL_SCALE_ROW_CLONES
#endif
