#!/bin/bash
# The editor as a user starts it, offscreen, with a stored connection method: it must still be
# running when the time-out ends it, have shown its main window, and have stored none of its
# registered defaults. Arguments: ContavelZU, abook, python3.
set -euo pipefail
program=$1 abook=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
echo "ContavelZU black box: 1 passed, 0 failed"
