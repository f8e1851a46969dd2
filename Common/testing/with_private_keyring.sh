#!/bin/bash
# Runs COMMAND inside a private Secret Service (see private_keyring.sh), bounded in time, and
# ends with its exit status (so a scenario's skip status reaches ctest).
#
#   with_private_keyring.sh SECONDS COMMAND ARGS...
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private_keyring.sh"
seconds=$1
shift
run_in_private_keyring "$seconds" -c 'exec "$@"' private-keyring-command "$@"
