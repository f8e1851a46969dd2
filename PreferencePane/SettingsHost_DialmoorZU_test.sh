#!/bin/bash
# The pane as the settings host loads it from the install root, offscreen: its window shows with
# Apply disabled (no scanner is reported here) and a screenshot is written.
# Arguments: SettingsHost, the install root holding PreferencePanes/DialmoorZU.prefPane.
set -euo pipefail
host=$1 root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
echo ok
