#!/usr/bin/env bash
# Installs what is missing, builds the test build (Debug, sanitized) and the Release build (every
# target, with the tests, warnings as errors: the optimiser reports warnings and shows faults the
# Debug build never sees), and runs every test in both.
# Extra arguments go to both ctest runs, e.g.  scripts/test.sh -R Logger
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh test
scripts/build.sh release
status=0
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@" || status=1
ctest --test-dir build-release --output-on-failure -j "$(nproc)" "$@" || status=1
exit $status
