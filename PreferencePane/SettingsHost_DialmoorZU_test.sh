#!/bin/bash
# The pane as the settings host loads it from the install root, offscreen: without a device its
# window shows with Apply disabled; inside a private Secret Service, with the USB scanner of one
# devices file the password typed and applied is the one secret-tool finds under its USB name,
# and an empty one leaves nothing to find; with the network scanner of the other the password is
# found under its Bonjour service name. Arguments: SettingsHost, the install root holding
# PreferencePanes/DialmoorZU.prefPane, the USB devices file, the Bonjour devices file.
set -euo pipefail
host=$1 root=$2 usb_devices=$3 net_devices=$4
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
host=$1 root=$2 usb_devices=$3 net_devices=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
# apply DEVICES_FILE PASSWORD [DEVICE]: types the password for the device (the one listed first
# when none is named) and presses Apply.
apply() {
    local devices=$1
    {
        echo 'wait "Scanner Settings"'
        [ -n "${3:-}" ] && echo "select \"Scanner Settings\" _deviceNameList \"$3\""
        echo 'clear "Scanner Settings" passwordField'
        [ -n "$2" ] && echo "type \"Scanner Settings\" passwordField $2"
        echo 'click "Scanner Settings" _applyBtn'
        echo 'quit'
    } > "$HOME/script"
    MFP_INSTALL_ROOT=$root UI_SCRIPT=$HOME/script QT_QPA_PLATFORM=offscreen \
        timeout 30 "$host" --pane DialmoorZU --devices "$devices" > "$HOME/out.log" 2>&1 ||
        { cat "$HOME/out.log"; fail "SettingsHost"; }
}
lookup() { secret-tool lookup service "$1" account "KORVALEN Scanner ZU"; }
apply "$usb_devices" pw1
[ "$(lookup "Scanner A (42)")" = pw1 ] || fail "pw1 not stored: $(cat "$HOME/out.log")"
apply "$usb_devices" ""
if lookup "Scanner A (42)" >/dev/null 2>&1; then fail "an empty password left the item"; fi
apply "$net_devices" pw2 "Scanner B Office"
[ "$(lookup "Scanner B Office")" = pw2 ] || fail "pw2 not stored: $(cat "$HOME/out.log")"
INNER
run_in_private_keyring 150 "$T/session.sh" "$host" "$root" "$usb_devices" "$net_devices" ||
    fail "keychain session"
echo ok
