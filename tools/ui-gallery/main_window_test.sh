#!/bin/bash
# The editor's main window headless over the gallery's sample book: one screenshot of at least
# 600 x 400 in which the changed entries' rows show their pale yellow (255, 255, 127).
set -euo pipefail
gallery="$1" python="$2"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$T/shots" "$T/home" "$T/data" "$T/config"
HOME="$T/home" XDG_DATA_HOME="$T/data" XDG_CONFIG_HOME="$T/config" \
    UI_SCREENSHOT_DIR="$T/shots" QT_QPA_PLATFORM=offscreen "$gallery" main-window >/dev/null \
    || fail "the main window exited with $?"
"$python" - "$T/shots" <<'PY' || fail "screenshot"
import pathlib, sys
from PIL import Image
shots = sorted(pathlib.Path(sys.argv[1]).glob("*.png"))
if not shots:
    sys.exit("no screenshot")
for shot in shots:
    with Image.open(shot) as image:
        rgb = image.convert("RGB")
        width, height = rgb.size
        if width < 600 or height < 400:
            continue
        yellow = sum(1 for r, g, b in rgb.getdata()
                     if abs(r - 255) <= 1 and abs(g - 255) <= 1 and abs(b - 127) <= 1)
        if yellow > 0:
            print(f"{shot.name}: {width} x {height}, {yellow} changed-row pixels")
            sys.exit(0)
sys.exit(f"no screenshot of at least 600 x 400 with changed rows: {[s.name for s in shots]}")
PY
