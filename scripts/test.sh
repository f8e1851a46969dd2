#!/usr/bin/env bash
# Installs what is missing, builds the test build and runs every test.
# Extra arguments go to ctest, e.g.  scripts/test.sh -R Logger
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh test
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
