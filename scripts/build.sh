#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh test     -> build/          Debug, AddressSanitizer + UBSan, tests
#   scripts/build.sh release  -> build-release/  Release, every target: tests and benchmarks
#   scripts/build.sh fuzz     -> build-fuzz/     clang, libFuzzer targets
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ccache-env.sh

kind="${1:-test}"
jobs="$(nproc)"
case "$kind" in
    test)
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMFP_BUILD_TESTS=ON \
            -DMFP_BUILD_BENCH=OFF
        cmake --build build -j "$jobs"
        ;;
    release)
        cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DMFP_BUILD_TESTS=ON -DMFP_BUILD_BENCH=ON
        cmake --build build-release -j "$jobs"
        ;;
    fuzz)
        CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DMFP_BUILD_TESTS=OFF -DMFP_BUILD_FUZZ=ON
        cmake --build build-fuzz -j "$jobs" --target all_fuzzers
        ;;
    *)
        echo "usage: $0 [test|release|fuzz]" >&2
        exit 2
        ;;
esac
