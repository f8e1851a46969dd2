#!/usr/bin/env bash
# The main job today: installs what is missing, builds the test build (with its tests), then
# writes log lines through the logger under a generated settings file and prints the log file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh test
build/tools/log-demo/log-demo
