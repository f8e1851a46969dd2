#!/usr/bin/env bash
# Black-box check of fmtlib-cli lpdf-sections: the section files of three test pages, checked
# by an independent python3 script (cross-reference records against the remaining section,
# blank fields, stream lengths, deflated streams inflated by zlib); the files are the owner's
# only.
set -euo pipefail
cli="$1"
python="$2"
check="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$cli" lpdf-sections --pages 3 --dir "$work/" > "$work/slots.txt"
for f in tmp_HEADER tmp_FIRSTPAGE tmp_PAGES tmp_XREF; do
    mode="$(stat -c %a "$work/$f")"
    [[ "$mode" == 600 ]] || { echo "$f has mode $mode"; exit 1; }
done
grep -q '^1 2 tmp_PAGES ' "$work/slots.txt" || { echo "no /Parent field of page 3"; exit 1; }
result="$("$python" "$check" "$work" "$work/slots.txt")"
[[ "$result" == checked ]] || { echo "$result"; exit 1; }

# A second run over the same directory writes the same sections again.
"$cli" lpdf-sections --pages 3 --dir "$work" > /dev/null
[[ "$("$python" "$check" "$work")" == checked ]]
echo "1 passed, 0 failed"
