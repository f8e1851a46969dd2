#!/bin/bash
# ui-gallery headless: its screenshots open in Pillow; a UI_SCRIPT drives a window it leaves open.
set -euo pipefail
gallery="$1" python="$2" check="$3"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$T/all"
UI_SCREENSHOT_DIR="$T/all" "$gallery" || fail "the gallery exited with $?"
"$python" "$check" "$T/all" 8 || fail "screenshots"
ls "$T/all" | grep -- '-modal\.png$' >/dev/null || fail "no screenshot of a modal run"

"$gallery" no-such-window 2>"$T/err" && fail "an unknown window name was taken"
grep -q "no window named no-such-window" "$T/err" || fail "unknown name: $(cat "$T/err")"

mkdir "$T/script"
cat >"$T/script.txt" <<'SCRIPT'
wait "Formatted field"
type "Formatted field" digits "5a6789"
screenshot "Formatted field"
quit
SCRIPT
out="$(UI_SCRIPT="$T/script.txt" UI_SCREENSHOT_DIR="$T/script" "$gallery" --stay formatted-field)" \
    || fail "the scripted gallery exited with $?"
grep -qx "digits=5678" <<<"$out" || fail "typed through the formatter: $out"
ls "$T/script" | grep -- '-script\.png$' >/dev/null || fail "no scripted screenshot"

printf 'click "Formatted field" nothing\n' >"$T/bad.txt"
UI_SCRIPT="$T/bad.txt" "$gallery" --stay formatted-field >/dev/null 2>"$T/err" \
    && fail "a failing script line ended with success"
grep -q 'UI_SCRIPT line 1: no control "nothing"' "$T/err" || fail "failure: $(cat "$T/err")"
echo "ui-gallery: screenshots, script and failures checked"
