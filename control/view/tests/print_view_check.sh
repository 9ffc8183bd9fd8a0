#!/usr/bin/env bash
# Runs the printing tests under Wine, then checks the PDFs their jobs left in
# the cups-pdf output folder against the manifest they wrote: page counts,
# header and footer words at their places (pdftotext -bbox), and no PDF for
# the jobs that must not print.
#   print_view_check.sh <wine-run> <print_view_test.exe> <work folder>
set -uo pipefail
wine_run=$1 exe=$2 work=$3
out_dir=${PRINTCGM_PDF_DIR:-/var/spool/cups-pdf/out}
wait_seconds=${PRINTCGM_PDF_WAIT:-120}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

lpstat -v PDF >/dev/null 2>&1 || { echo "FAIL: no CUPS queue PDF"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
run=lmpv$$
manifest=$work/manifest.txt
: >"$manifest"
touch "$work/start"
PRINT_VIEW_RUN=$run PRINT_VIEW_MANIFEST="Z:${manifest//\//\\}" PRINT_VIEW_WORK="Z:${work//\//\\}" \
  "$wine_run" "$exe" || fail "print_view_test exited $?"
[ -s "$manifest" ] || { echo "FAIL: empty manifest"; exit 1; }

# The newest complete PDF of a stem, newer than the start; "" when none.
find_pdf() {
  find "$out_dir" -maxdepth 1 -type f -iname "*$1[._-]*job*.pdf" -newer "$work/start" 2>/dev/null | head -n 1
}

# Waits until every expected PDF is there and the queue is empty.
deadline=$((SECONDS + wait_seconds))
while [ $SECONDS -lt $deadline ]; do
  missing=0
  while read -r kind stem _; do
    [ "$kind" = pdf ] || continue
    file=$(find_pdf "$stem")
    { [ -n "$file" ] && pdfinfo "$file" >/dev/null 2>&1; } || missing=1
  done <"$manifest"
  [ $missing = 0 ] && [ -z "$(lpstat -o PDF 2>/dev/null)" ] && break
  sleep 1
done

while read -r kind stem rest; do
  case $kind in
  pdf)
    file=$(find_pdf "$stem")
    if [ -z "$file" ]; then
      fail "$stem: no PDF (lpstat: $(lpstat -o PDF 2>&1 | head -n 3))"
      continue
    fi
    pages=$(pdfinfo "$file" | awk '/^Pages:/ {print $2}')
    [ "$pages" = "$rest" ] || fail "$stem: $pages pages, expected $rest"
    pdftotext -bbox "$file" "$work/$stem.html" || fail "$stem: pdftotext"
    pdftoppm -r 30 -gray "$file" "$work/$stem-page" || fail "$stem: pdftoppm"
    ;;
  absent)
    file=$(find_pdf "$stem")
    [ -z "$file" ] || fail "$stem: a PDF was made: $file"
    ;;
  esac
done <"$manifest"

# Word placement: one python pass over the text lines of the manifest.
python3 - "$manifest" "$work" <<'PY' || failures=$((failures + 1))
import html, re, sys
manifest, work = sys.argv[1], sys.argv[2]
pages = {}
def load(stem):
    if stem not in pages:
        try:
            text = open(f"{work}/{stem}.html", encoding="utf-8").read()
        except OSError:
            pages[stem] = None
            return None
        found = []
        for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', text, re.S):
            w, h = float(page.group(1)), float(page.group(2))
            words = [(float(a), float(b), float(c), float(d), html.unescape(t)) for a, b, c, d, t in
                     re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>',
                                page.group(3))]
            # Courier New's hyphen comes out as a soft hyphen.
            found.append((w, h, [(a, b, c, d, t.replace("\xad", "-")) for a, b, c, d, t in words]))
        pages[stem] = found
    return pages[stem]
bad = 0
for line in open(manifest, encoding="utf-8"):
    parts = line.rstrip("\n").split(" ", 5)
    if parts[0] != "text":
        continue
    _, stem, page, band, column, word = parts
    doc = load(stem)
    if doc is None:
        continue  # reported as a missing PDF
    page = int(page)
    if page > len(doc):
        print(f"FAIL: {stem} has no page {page}"); bad += 1; continue
    w, h, words = doc[page - 1]
    def placed(x0, y0, x1, y1):
        if band == "top" and y0 > 0.15 * h: return False
        if band == "bottom" and y1 < 0.85 * h: return False
        middle = (x0 + x1) / 2
        if column == "left": return x0 < 0.3 * w
        if column == "right": return x1 > 0.7 * w
        return 0.4 * w < middle < 0.6 * w
    if not any(t == word and placed(a, b, c, d) for a, b, c, d, t in words):
        near = [t for a, b, c, d, t in words if (b < 0.15 * h if band == "top" else d > 0.85 * h)]
        print(f"FAIL: {stem} page {page}: no '{word}' at {band} {column}; {band} words: {near[:12]}"); bad += 1
sys.exit(1 if bad else 0)
PY

# Each page against its tile of the picture rendered on the Windows side.
python3 - "$manifest" "$work" <<'PY' || failures=$((failures + 1))
import glob, sys
manifest, work = sys.argv[1], sys.argv[2]
def pgm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:at + 1 + w * h]
def dark(w, h, px, limit):
    return {(i % w, i // w) for i in range(w * h) if px[i] < limit}
def near(points, others, radius=2):
    return sum(1 for x, y in points
               if any((x + dx, y + dy) in others for dx in range(-radius, radius + 1) for dy in range(-radius, radius + 1)))
bad = 0
for line in open(manifest, encoding="utf-8"):
    parts = line.split()
    if parts[0] != "tiles":
        continue
    stem = parts[1]
    across, down, left, top, tw, th = map(int, parts[2:8])
    pages = sorted(glob.glob(f"{work}/{stem}-page-*.pgm"), key=lambda p: int(p.rsplit("-", 1)[1][:-4]))
    if len(pages) != across * down:
        print(f"FAIL: {stem}: {len(pages)} rendered pages, expected {across * down}"); bad += 1; continue
    ww, wh, whole = pgm(f"{work}/{parts[8]}")
    band = 6  # header and footer lines
    total = 0
    for index, page in enumerate(pages):
        col, row = index % across, index // across
        pw, ph, px = pgm(page)
        expected = {(x - col * tw, y - row * th) for x, y in dark(ww, wh, whole, 160)
                    if col * tw <= x < (col + 1) * tw and row * th + band <= y < (row + 1) * th - band}
        printed = {(x - left, y - top) for x, y in dark(pw, ph, px, 230)
                   if left <= x < left + tw and top + band <= y < top + th - band}
        total += len(expected)
        if len(expected) < 20 and len(printed) < 20:
            continue
        recall = near(expected, printed) / max(len(expected), 1)
        precision = near(printed, expected) / max(len(printed), 1)
        print(f"{stem} page {index + 1}: {len(expected)} expected, {len(printed)} printed, "
              f"found {recall:.2f}, placed {precision:.2f}")
        if recall < 0.8 or precision < 0.8:
            print(f"FAIL: {stem} page {index + 1} is not its tile of the picture"); bad += 1
    if total < 200:
        print(f"FAIL: {stem}: the picture has only {total} dark pixels"); bad += 1
sys.exit(1 if bad else 0)
PY

[ $failures = 0 ] && echo "print_view_check: all PDFs as expected" || echo "print_view_check: $failures failures"
[ $failures = 0 ]
