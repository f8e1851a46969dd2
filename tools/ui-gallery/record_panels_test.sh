#!/bin/bash
# The editor's record panels headless: one screenshot per record kind and one of the membership
# sheet, each opening in Pillow and showing more than one colour.
set -euo pipefail
gallery="$1" python="$2" check="$3"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

UI_SCREENSHOT_DIR="$T" QT_QPA_PLATFORM=offscreen "$gallery" record-panels \
    || fail "the gallery exited with $?"
"$python" "$check" "$T" 9 || fail "screenshots"
# File names carry the window titles with every other character as "_".
for title in -Contact_007_Front_desk- -Speed_Dial_001_ -E_Mail_Address_001_ -Group_Dial- \
             -Group_Address- -Server_Address- -PC_Fax_Speed_Dial_ -PC_Fax_Group_Dial_ \
             -Members_in_Group_; do
    ls "$T" | grep -F -- "$title" >/dev/null || fail "no screenshot of $title: $(ls "$T")"
done
echo "record panels: screenshots checked"
