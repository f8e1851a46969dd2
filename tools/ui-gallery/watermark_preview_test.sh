#!/bin/bash
# The watermark preview through the gallery: the sheet of each orientation, the text blended at
# its density inside it and nothing drawn outside it.
set -euo pipefail
gallery="$1" python="$2" check="$3"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for orientation in 1 2; do
    mkdir "$T/$orientation"
    QT_QPA_PLATFORM=offscreen UI_SCREENSHOT_DIR="$T/$orientation" "$gallery" watermark-preview \
        --text ABC --density 25 --color 0,0,1 --orientation "$orientation" \
        || fail "the gallery exited with $?"
    shot="$(ls "$T/$orientation"/*.png | head -1)"
    width=$([ "$orientation" = 1 ] && echo 120 || echo 220)
    "$python" "$check" "$shot" "$width" 150 0,0,255 25 || fail "orientation $orientation"
done
"$gallery" --density 200 watermark-preview 2>"$T/err" && fail "a density of 200 was taken"
grep -q "bad option --density 200" "$T/err" || fail "bad option: $(cat "$T/err")"
echo "ui-gallery watermark-preview: sheets and blend checked"
