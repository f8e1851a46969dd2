#!/bin/bash
# The editor as a user starts it, offscreen, with a stored connection method: it must still be
# running when the time-out ends it, have shown its main window, and have stored none of its
# registered defaults. Then as the direct-fax plug-in starts it, on the emulated device: it reads
# the device's book and stores the choice. Arguments: ContavelZU, abook, python3, device-emulator,
# the fixture book.
set -euo pipefail
program=$1 abook=$2 python=$3 emulator=$4 book=$5
work=$(mktemp -d)
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../tools/device-emulator/wait_for_port.sh"
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" "$work/shots"
chmod 700 "$XDG_RUNTIME_DIR"
domain=com.korvalen.nd.loomfield.app.ContavelZU
"$abook" --domain "$domain" defaults set ConnectPrinterKey 2 --int

status=0
UI_SCREENSHOT_DIR=$work/shots QT_QPA_PLATFORM=offscreen timeout 15 "$program" \
    > "$work/out.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    echo "ContavelZU ended with status $status before the time-out"
    cat "$work/out.log"
    exit 1
fi
shots=("$work"/shots/*.png)
[ -e "${shots[0]}" ] || { echo "no screenshot written"; exit 1; }
"$python" - "${shots[@]}" <<'PY'
import sys
from PIL import Image
sizes = [Image.open(p).size for p in sys.argv[1:]]
if not any(w >= 600 and h >= 400 for w, h in sizes):
    sys.exit("no main-window sized screenshot: %s" % sizes)
PY
prefs=$XDG_DATA_HOME/Preferences/$domain.plist
xml=$(plistutil -f xml -i "$prefs" -o -)
grep -q "<key>ConnectPrinterKey</key>" <<< "$xml" || { echo "stored setting lost"; exit 1; }
if grep -q "AllocateNumberFromLargest" <<< "$xml"; then
    echo "a registered default was stored"; exit 1
fi

# Launched with the device named: no panel, the read in the trace, the choice stored.
rm -rf "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -p "$HOME"
cp "$book" "$work/book.bin"
"$emulator" --abook "$work/book.bin" --log "$work/commands.log" >"$work/emulator.out" &
pid=$!
port="$(wait_for_emulator_port "$work/emulator.out" "$pid")" || exit 1
status=0
QT_QPA_PLATFORM=offscreen timeout 20 "$program" -DFAXConnectionType NET \
    -DFAXAddress "127.0.0.1:$port" > "$work/out2.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    echo "ContavelZU on the device ended with status $status before the time-out"
    cat "$work/out2.log"
    exit 1
fi
grep -q "PabDownload" "$work/commands.log" || { echo "no read in the trace"; cat "$work/commands.log"; exit 1; }
xml=$(plistutil -f xml -i "$prefs" -o -)
grep -A1 "<key>ConnectPrinterKey</key>" <<< "$xml" | grep -q "<integer>1</integer>" ||
    { echo "connection method not stored"; echo "$xml"; exit 1; }
grep -q "<string>127.0.0.1:$port</string>" <<< "$xml" || { echo "address not stored"; exit 1; }
pxd=$(find "$XDG_DATA_HOME" -type f -name default_zu.pxd | head -1)
[ -n "$pxd" ] && [ "$(stat -c %s "$pxd")" -eq 62 ] || { echo "no 62-byte default PC-fax file"; exit 1; }
echo "ContavelZU black box: 2 passed, 0 failed"
