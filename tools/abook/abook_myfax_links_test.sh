#!/bin/bash
# The editor's PC-fax links from outside: with a regular default_zu.pxd in one model folder and
# the editor's file in its own folder, one refresh leaves exactly five links, each pointing at
# the editor's file, and the regular file byte for byte as it was.
set -euo pipefail
abook="$1"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

K="$T/Application Support/KORVALEN"
mkdir -p "$K/Tessaline P481 tq" "$K/Utilities/Contavel ZU"
printf 'KORVALEN regular file' > "$K/Tessaline P481 tq/default_zu.pxd"
cp "$K/Tessaline P481 tq/default_zu.pxd" "$T/original"
printf 'the editor file' > "$K/Utilities/Contavel ZU/default_zu.pxd"

run() { XDG_DATA_HOME="$T" "$abook" myfax-links "$@"; }
run > "$T/out" || fail "myfax-links exited with $?"
grep -c '^folder ' "$T/out" | grep -qx 5 || fail "five folders: $(cat "$T/out")"

find "$K" -type l | sort > "$T/links"
cat > "$T/expected" <<LIST
$K/Orbanel LT8846/default_zu.pxd
$K/Tessaline P481 tq/default_zu(1).pxd
$K/Tessaline P592 tq/default_zu.pxd
$K/Tessaline RK620 tq/default_zu.pxd
$K/Tessaline RK730 tq/default_zu.pxd
LIST
diff "$T/expected" "$T/links" || fail "the links"
while IFS= read -r link; do
    case "$(readlink "$link")" in
        *"KORVALEN/Utilities/Contavel ZU/default_zu.pxd") ;;
        *) fail "$link points at $(readlink "$link")" ;;
    esac
    cmp -s "$link" "$K/Utilities/Contavel ZU/default_zu.pxd" || fail "$link does not read the file"
done < "$T/links"
cmp "$T/original" "$K/Tessaline P481 tq/default_zu.pxd" || fail "the regular file changed"
grep -qx "file $K/Tessaline P481 tq/default_zu.pxd" "$T/out" || fail "the regular file is offered"

# The current file is stored in the editor's defaults; a second refresh changes nothing.
plist="$T/Preferences/com.korvalen.nd.loomfield.app.ContavelZU.plist"
plistutil -i "$plist" | grep -A1 '<key>ConfigMyFaxFileNameKey</key>' | grep -q '<string>default_zu.pxd</string>' \
    || fail "ConfigMyFaxFileNameKey: $(plistutil -i "$plist")"
run > /dev/null || fail "second run"
find "$K" -type l | sort | diff "$T/expected" - || fail "the links after a second refresh"

# Another current file moves every link; a name with a folder part is refused.
printf 'second' > "$K/Utilities/Contavel ZU/office.pxd"
run --file office.pxd > /dev/null || fail "--file office.pxd"
[ "$(find "$K" -type l -name 'office.pxd' | wc -l)" = 5 ] || fail "office links: $(find "$K" -type l)"
[ "$(find "$K" -type l -name 'default_zu*' | wc -l)" = 0 ] || fail "old links left"
if run --file ../x.pxd 2>/dev/null; then fail "a name with a folder part"; fi
echo "myfax-links: links checked"
