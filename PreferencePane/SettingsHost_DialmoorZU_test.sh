#!/bin/bash
# The pane as the settings host loads it from the install root, offscreen: without a device its
# window shows with Apply disabled; with the USB scanner of the devices file, inside a private
# Secret Service, the password typed and applied is the one secret-tool finds, and an empty one
# leaves nothing to find. Arguments: SettingsHost, the install root holding
# PreferencePanes/DialmoorZU.prefPane, the devices file.
set -euo pipefail
host=$1 root=$2 devices=$3
work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/../Common/testing/private_keyring.sh"
trap 'rm -rf "$work" "$T"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" "$work/shots"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$work/script" <<'SCRIPT'
wait "Scanner Settings"
enabled "Scanner Settings" _applyBtn 0
enabled "Scanner Settings" _deviceNameList 0
screenshot "Scanner Settings"
quit
SCRIPT
status=0
MFP_INSTALL_ROOT=$root UI_SCRIPT=$work/script UI_SCREENSHOT_DIR=$work/shots \
    QT_QPA_PLATFORM=offscreen timeout 30 "$host" --pane DialmoorZU > "$work/out.log" 2>&1 ||
    status=$?
if [ "$status" -ne 0 ]; then
    echo "SettingsHost ended with status $status"
    cat "$work/out.log"
    exit 1
fi
shots=("$work"/shots/*.png)
[ -e "${shots[0]}" ] || { echo "no screenshot written"; exit 1; }
# A pane that is not installed is a clear error.
if MFP_INSTALL_ROOT=$work QT_QPA_PLATFORM=offscreen "$host" --pane DialmoorZU \
    > "$work/missing.log" 2>&1; then
    echo "a missing pane was loaded"; exit 1
fi
grep -q "no bundle at" "$work/missing.log" || { cat "$work/missing.log"; exit 1; }

cat > "$T/session.sh" <<'INNER'
set -euo pipefail
host=$1 root=$2 devices=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
apply() {
    {
        echo 'wait "Scanner Settings"'
        echo 'clear "Scanner Settings" passwordField'
        [ -n "$1" ] && echo "type \"Scanner Settings\" passwordField $1"
        echo 'click "Scanner Settings" _applyBtn'
        echo 'quit'
    } > "$HOME/script"
    MFP_INSTALL_ROOT=$root UI_SCRIPT=$HOME/script QT_QPA_PLATFORM=offscreen \
        timeout 30 "$host" --pane DialmoorZU --devices "$devices" > "$HOME/out.log" 2>&1 ||
        { cat "$HOME/out.log"; fail "SettingsHost"; }
}
lookup() { secret-tool lookup service "Scanner A (42)" account "KORVALEN Scanner ZU"; }
apply pw1
[ "$(lookup)" = pw1 ] || fail "pw1 not stored: $(cat "$HOME/out.log")"
apply ""
if lookup >/dev/null 2>&1; then fail "an empty password left the item"; fi
INNER
run_in_private_keyring 120 "$T/session.sh" "$host" "$root" "$devices" || fail "keychain session"
echo ok
