#!/usr/bin/env bash
# Black-box check of fmtlib-cli lpdf-sections: the section files of three test pages, checked
# by an independent python3 script (cross-reference records against the remaining section,
# blank fields, stream lengths, deflated streams inflated by zlib); the files are the owner's
# only. A PDF/A-1b document's XMP packet passes xmllint and claims PDF/A-1b only where the
# sections hold its sRGB output intent and the text face embedded, and the hint stream, decoded
# by an independent reader, holds the page object counts the tool printed.
set -euo pipefail
cli="$1"
python="$2"
check="$3"
hints="$(dirname "$check")/lpdf_hint_reader.py"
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
# Counts printed as "page P objects N", decoded from the hint stream as "page.objects N...".
counts_match() {
    local dir="$1" pages="$2" printed decoded
    printed="$(grep '^page ' "$dir/slots.txt" | awk '{printf "%s ", $4}')"
    decoded="$("$python" "$hints" "$dir/tmp_HEADER" "$pages" | grep '^page.objects ' | cut -d' ' -f2-)"
    [[ "${printed% }" == "$decoded" ]] || { echo "printed ${printed}, decoded ${decoded}"; return 1; }
}

xmp_of() {
    "$python" - "$1/tmp_PAGES" "$1/xmp.xml" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
m = re.search(rb"/Subtype /XML\n/Length \d+ 0 R\n>>\nstream\r\n", data)
end = data.index(b"\r\nendstream\n", m.end())
open(sys.argv[2], "wb").write(data[m.end():end])
PY
    xmllint --noout "$1/xmp.xml"
}
pdfa="$work/pdfa"
mkdir "$pdfa"
"$cli" lpdf-sections --pages 2 --pdfa --title 'A&B' --dir "$pdfa" > "$pdfa/slots.txt"
xmp_of "$pdfa"
grep -q '<rdf:li xml:lang="x-default">A&amp;B</rdf:li>' "$pdfa/xmp.xml" || { echo "no title"; exit 1; }
grep -q '<pdfaid:part>1</pdfaid:part>' "$pdfa/xmp.xml" || { echo "no PDF/A claim"; exit 1; }
grep -q '/S/GTS_PDFA1' "$pdfa/tmp_PAGES" || { echo "no output intent"; exit 1; }
grep -q '/FontFile ' "$pdfa/tmp_FIRSTPAGE" || { echo "text face not embedded"; exit 1; }
counts_match "$pdfa" 2
[[ "$("$python" "$check" "$pdfa" "$pdfa/slots.txt")" == checked ]]
# CJK text fonts are never embedded: no claim.
"$cli" lpdf-sections --pages 2 --pdfa --ocr 0x800000 --dir "$pdfa" > "$pdfa/slots.txt"
xmp_of "$pdfa"
grep -q 'pdfaid' "$pdfa/xmp.xml" && { echo "PDF/A claimed over a CJK font"; exit 1; }

# Two-byte OCR fonts on every page with OCR text.
cjk="$work/cjk"
mkdir "$cjk"
"$cli" lpdf-sections --pages 3 --ocr 0x800000 --dir "$cjk" > "$cjk/slots.txt"
grep -q '/Subtype /CIDFontType2' "$cjk/tmp_FIRSTPAGE" || { echo "no CID font"; exit 1; }
counts_match "$cjk" 3
[[ "$("$python" "$check" "$cjk" "$cjk/slots.txt")" == checked ]]
"$cli" lpdf-sections --pages 2 --ocr 0x3 --dir "$cjk" > /dev/null 2>&1 && { echo "two language bits taken"; exit 1; }
echo "1 passed, 0 failed"
