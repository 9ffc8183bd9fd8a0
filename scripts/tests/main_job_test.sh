#!/usr/bin/env bash
# Runs the README's main-job lines exactly as written, on a corpus file in
# place of drawing.cgm, then the bad inputs a user may give them.
#   main_job_test.sh <repository top> <corpus folder> <work folder>
set -uo pipefail
top=$1 corpus=$2 work=$3
pdf_dir=/var/spool/cups-pdf/out
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work"
drawing=$corpus/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM
mapfile -t lines < <(grep -E '^    bash scripts/cgm (print|png) drawing\.cgm' "$top/README.md" | sed 's/^    //')
[ ${#lines[@]} -eq 2 ] || { echo "FAIL: README has ${#lines[@]} main-job lines, expected print and png"; exit 1; }

# dark_share <image file>: share of pixels darker than mid-grey, in per mille.
dark_share() {
  python3 - "$1" <<'PY'
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
if data[:2] == b'P5':
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split()); pixels = parts[3][:w * h]
    print(sum(1 for p in pixels if p < 128) * 1000 // max(1, len(pixels))); sys.exit()
pos, idat, w, h = 8, b'', 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR': w, h, depth, colour = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT': idat += body
    pos += 12 + n
raw, stride, prev, dark = zlib.decompress(idat), 3 * w, bytearray(3 * w), 0
for y in range(h):
    f, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = row[i - 3] if i >= 3 else 0; b = prev[i]; c = prev[i - 3] if i >= 3 else 0
        if f == 1: row[i] = (row[i] + a) & 255
        elif f == 2: row[i] = (row[i] + b) & 255
        elif f == 3: row[i] = (row[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    dark += sum(1 for x in range(w) if sum(row[3 * x:3 * x + 3]) < 384)
    prev = row
print(dark * 1000 // max(1, w * h))
PY
}

cd "$top"
for line in "${lines[@]}"; do
  cmd=${line//drawing.png/$work/drawing.png}
  cmd=${cmd//drawing.cgm/$drawing}
  echo "+ $cmd"
  out=$(bash -c "$cmd" 2>&1)
  rc=$?
  echo "$out"
  [ $rc -eq 0 ] || { fail "exit $rc: $line"; continue; }
  case $line in
  *" print "*)
    pdf=$(printf '%s\n' "$out" | sed -n 's/.* printed to //p')
    [ -f "$pdf" ] || { fail "no PDF named in: $out"; continue; }
    pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
    [ "$pages" = 1 ] || fail "$pdf has $pages pages"
    pdftoppm -r 30 -gray -singlefile "$pdf" "$work/page" && share=$(dark_share "$work/page.pgm")
    [ "${share:-0}" -ge 1 ] || fail "$pdf is blank (${share:-?} per mille dark)"
    ;;
  *" png "*)
    [ -f "$work/drawing.png" ] || { fail "no PNG written"; continue; }
    share=$(dark_share "$work/drawing.png")
    [ "$share" -ge 1 ] || fail "drawing.png is blank ($share per mille dark)"
    ;;
  esac
done

# A call after the first keeps the installation and the Wine session: it
# costs at most a second more than the render alone (the best of three each).
prefix=$top/build/win/installed-prefix
installed="$prefix/drive_c/Program Files/Lumeno/Gravfilt.dll"
changed=$(stat -c %Z "$installed")
seconds() { local s=$(date +%s%N); "$@" >/dev/null 2>&1; echo $((($(date +%s%N) - s) / 1000000)); }
best() { printf '%s\n' "$@" | sort -n | head -1; }
# The render alone runs on the session's display (its Xvfb when DISPLAY is unset).
display=${DISPLAY:-$(cut -d@ -f1 "$prefix.session")}
calls=() renders=()
for _ in 1 2 3; do
  calls+=("$(seconds bash scripts/cgm png "$drawing" "$work/again.png")")
  renders+=("$(seconds env DISPLAY="$display" CGM_WINEPREFIX="$prefix" "$top/cmake/wine-run" "$top/build/win/tools/cgm2png.exe" \
    'C:\Program Files\Lumeno\Gravfilt.dll' "Z:$drawing" "Z:$work/render.png" 800)")
done
echo "later calls $(best "${calls[@]}") ms, the render alone $(best "${renders[@]}") ms"
[ -f "$work/render.png" ] || fail "the render alone wrote no PNG"
[ "$(stat -c %Z "$installed")" = "$changed" ] || fail "a later call installed again"
[ $(($(best "${calls[@]}") - $(best "${renders[@]}"))) -le 1000 ] || fail "a later call costs over 1 s beyond the render"
# An installed file gone is installed again.
rm -f "$installed"
bash scripts/cgm png "$drawing" "$work/again.png" >/dev/null 2>&1 || fail "no render after an installed file went"
[ -f "$installed" ] || fail "the missing Gravfilt.dll was not installed again"

# Bad input: one line naming the file, a non-zero exit, nothing printed. The
# folder's short unique name would stand in the name of any PDF they made
# (other checkouts may print at the same time).
bad_dir=$(mktemp -d /tmp/cgmbad.XXXXXX)
trap 'rm -rf "$bad_dir"' EXIT
mkdir -p "$bad_dir/folder.cgm"
: >"$bad_dir/empty.cgm"
echo "not a metafile" >"$bad_dir/text.cgm"
for bad in "$bad_dir/missing.cgm" "$bad_dir/folder.cgm" "$bad_dir/empty.cgm" "$bad_dir/text.cgm"; do
  for job in print png; do
    args=("$bad")
    [ $job = png ] && args+=("$bad_dir/bad.png")
    out=$(bash scripts/cgm $job "${args[@]}" 2>&1)
    rc=$?
    echo "$job $(basename "$bad"): rc $rc: $out"
    [ $rc -ne 0 ] || fail "$job $bad: exit 0"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "$job $bad: not one line: $out"
    case $out in *"$bad"*) ;; *) fail "$job $bad: the line does not name the file: $out" ;; esac
  done
done
[ ! -e "$bad_dir/bad.png" ] || fail "a PNG was written for bad input"
sleep 2
[ -z "$(find "$pdf_dir" -maxdepth 1 -name "*$(basename "$bad_dir")*")" ] || fail "a PDF appeared for bad input"

echo "$failures failed"
[ $failures -eq 0 ]
