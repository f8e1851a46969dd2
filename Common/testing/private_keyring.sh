# Sourced by tests that run against a private Secret Service: a session bus and a keyring daemon
# of their own under a temporary HOME, so no other test or user keyring is touched.
# Gives T (a temporary folder, removed on exit, with empty $T/nobus and $T/home), fail, and
# run_in_private_keyring SECONDS SCRIPT ARGS..., which runs the bash SCRIPT bounded in time, with
# HOME=$T/home, inside a session bus of its own where an unlocked keyring daemon already runs.
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
done
mkdir -p "$T/nobus" "$T/home"

run_in_private_keyring() {
    local seconds="$1"
    shift
    # A non-empty password: an empty one leaves no login collection.
    HOME="$T/home" XDG_DATA_HOME="$T/home/.local/share" XDG_RUNTIME_DIR="$T/home" \
        timeout "$seconds" dbus-run-session -- bash -c '
            set -euo pipefail
            eval "$(printf pw | gnome-keyring-daemon --unlock --components=secrets)"
            export GNOME_KEYRING_CONTROL
            exec bash "$@"' private-keyring "$@"
}
