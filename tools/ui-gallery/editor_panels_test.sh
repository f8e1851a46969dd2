#!/bin/bash
# The editor's device window and settings panels headless: screenshots of the three panels that
# Pillow opens, and the device window driven by a UI_SCRIPT leaving the typed address (trimmed)
# and the matching device's product name in the editor's defaults file.
set -euo pipefail
gallery="$1" python="$2" check="$3"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
domain=com.korvalen.nd.loomfield.app.ContavelZU

mkdir "$T/shots"
UI_SCREENSHOT_DIR="$T/shots" QT_QPA_PLATFORM=offscreen "$gallery" panels >/dev/null \
    || fail "the panels exited with $?"
"$python" "$check" "$T/shots" 3 || fail "screenshots"
for title in -Email_Message_Settings- -Environmental_Settings- -About-; do
    ls "$T/shots" | grep -F -- "$title" >/dev/null || fail "no screenshot of $title: $(ls "$T/shots")"
done

cat >"$T/script.txt" <<'SCRIPT'
wait "IP Address Settings"
type "IP Address Settings" txtIPAddress " 10.0.0.5 "
click "IP Address Settings" okButton
SCRIPT
# A device list in which one device answers at the typed address.
cat >"$T/devices.plist" <<'LIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict>
<key>name</key><string>Desk</string>
<key>product</key><string>(Tessaline RK730 tq)</string>
<key>model</key><string>RK730 tq</string>
<key>addresses</key><array><string>10.0.0.5</string></array>
</dict></array></plist>
LIST

# Runs the device window in a fresh user; prints the stored defaults as XML.
device_window() {
    local user="$T/user$1"
    shift
    mkdir -p "$user/home" "$user/data" "$user/config"
    HOME="$user/home" XDG_DATA_HOME="$user/data" XDG_CONFIG_HOME="$user/config" \
        UI_SCRIPT="$T/script.txt" QT_QPA_PLATFORM=offscreen "$gallery" "$@" device-window \
        >"$user/out" 2>"$user/err" || fail "device-window exited with $?: $(cat "$user/err")"
    grep -qx "device-window=-1000" "$user/out" || fail "not ended by OK: $(cat "$user/out")"
    plistutil -f xml -i "$user/data/Preferences/$domain.plist"
}
expect_key() {
    "$python" -c 'import plistlib,sys; d=plistlib.loads(sys.stdin.buffer.read()); sys.exit(d.get(sys.argv[1]) != sys.argv[2])' "$1" "$2" \
        <<<"$3" || fail "$1 is not \"$2\": $3"
}

stored="$(device_window 1)"
expect_key Address 10.0.0.5 "$stored"
expect_key BonjourProductName "" "$stored"
stored="$(device_window 2 --devices "$T/devices.plist")"
expect_key Address 10.0.0.5 "$stored"
expect_key BonjourProductName "Tessaline RK730 tq" "$stored"
echo "editor panels: screenshots and the device window's defaults checked"
