#!/bin/bash
# The application as a user runs it, offscreen, on a temporary HOME: a scripted user types
# ~/Documents and presses OK, and the application ends with its window (no "quit" in the script);
# the stored domain keeps the key another program put there. Then Cancel ends it as well.
# Argument: QuillmereZU.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR" "$TMPDIR" "$XDG_DATA_HOME/Preferences" "$work/shots"
chmod 700 "$XDG_RUNTIME_DIR"
prefs=$XDG_DATA_HOME/Preferences/com.korvalen.nd.loomfield.app.QuillmereZU.plist
cat > "$prefs" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Foreign</key>
	<string>kept</string>
</dict>
</plist>
PLIST
cat > "$work/script" <<'SCRIPT'
wait Quillmere
clear Quillmere outputFolderField
type Quillmere outputFolderField ~/Documents
click Quillmere okButton
SCRIPT
status=0
UI_SCRIPT=$work/script UI_SCREENSHOT_DIR=$work/shots QT_QPA_PLATFORM=offscreen \
    timeout 30 "$program" > "$work/out.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    echo "QuillmereZU ended with status $status"
    cat "$work/out.log"
    exit 1
fi
xml=$(plistutil -f xml -i "$prefs" -o -)
for expected in "<key>ConfigVersion</key>" "<string>2.0</string>" "<key>Output folder</key>" \
    "<string>~/Documents</string>" "<key>Foreign</key>" "<string>kept</string>"; do
    grep -qF "$expected" <<< "$xml" || { echo "missing $expected in:"; echo "$xml"; exit 1; }
done
shots=("$work"/shots/*.png)
[ -e "${shots[0]}" ] || { echo "no screenshot written"; exit 1; }
printf 'wait Quillmere\nclick Quillmere cancelButton\n' > "$work/script"
status=0
UI_SCRIPT=$work/script QT_QPA_PLATFORM=offscreen timeout 30 "$program" > "$work/out.log" 2>&1 ||
    status=$?
if [ "$status" -ne 0 ]; then
    echo "QuillmereZU ended with status $status after Cancel"
    cat "$work/out.log"
    exit 1
fi
echo ok
