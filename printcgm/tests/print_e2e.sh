#!/usr/bin/env bash
# End to end: printcgm.exe under Wine prints to the cups-pdf queue "PDF"; the
# PDF's page size and orientation (pdfinfo) and the drawing's extent on the
# page (pdftoppm at 30 dpi) are checked against the printer's device caps.
#   print_e2e.sh fake|real <wine-run> <printcgm.exe> <print_helper.exe> <Gravfilt.dll> <work folder> [corpus]
# fake: the stand-in filter and one-line drawings; real: the project's filter
# and binary metafiles.
set -uo pipefail
mode=$1 wine_run=$2 exe=$3 helper=$4 dll=$5 work=$6 corpus=${7:-}
out_dir=${PRINTCGM_PDF_DIR:-/var/spool/cups-pdf/out}
wait_seconds=${PRINTCGM_PDF_WAIT:-120}
margin=0.5
tolerance=2 # pixels at 30 dpi
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

lpstat -v PDF >/dev/null 2>&1 || { echo "FAIL: no CUPS queue PDF (scripts/setup-printer --start)"; exit 1; }

rm -rf "$work"
mkdir -p "$work/install" "$work/drawings"
cp "$exe" "$work/install/printcgm.exe"
cp "$dll" "$work/install/Gravfilt.dll"
drawings=$work/drawings
if [ "$mode" = fake ]; then
  echo "rect 0 0 2000 1000" >"$drawings/wide.cgm"
  echo "empty" >"$drawings/empty.cgm"
else
  "$wine_run" "$helper" fixtures "Z:$drawings" || { echo "FAIL: fixtures"; exit 1; }
fi

# devcaps <paper> <orientation>: sets logx logy horz vert offx offy physw physh
devcaps() {
  local caps
  caps=$("$wine_run" "$helper" devcaps PDF "$1" "$2" | tr -d '\r')
  read -r logx logy horz vert offx offy physw physh <<<"$caps"
  [ -n "${physh:-}" ] || { fail "devcaps $1 $2: '$caps'"; return 1; }
}

# print_page <stem> <drawing> <arguments...>: prints a copy named <stem>.cgm
# (the job title, hence the PDF's name) and sets pdf to the new file.
print_page() {
  local stem=$1 drawing=$2
  shift 2
  pdf=
  cp "$drawings/$drawing" "$drawings/$stem.cgm"
  touch "$work/$stem.start"
  local output rc
  output=$(cd "$drawings" && "$wine_run" "$work/install/printcgm.exe" -f "$stem.cgm" "$@" 2>&1 | tr -d '\r')
  rc=$?
  if [ $rc -ne 0 ] || [ -n "$output" ]; then
    fail "$stem: printcgm $* exited $rc: $output"
    return 1
  fi
  wait_for_pdf "$stem" "$work/$stem.start"
}

# Waits for a complete PDF whose name holds the stem, newer than the marker.
wait_for_pdf() {
  local stem=$1 marker=$2 deadline=$((SECONDS + wait_seconds)) file size last=-1
  while [ $SECONDS -lt $deadline ]; do
    file=$(find "$out_dir" -maxdepth 1 -type f -iname "*$stem*.pdf" -newer "$marker" 2>/dev/null | head -n 1)
    if [ -n "$file" ]; then
      size=$(stat -c %s "$file")
      if [ "$size" -gt 0 ] && [ "$size" = "$last" ] && pdfinfo "$file" >/dev/null 2>&1; then
        pdf=$file
        return 0
      fi
      last=$size
    fi
    sleep 0.5
  done
  fail "$stem: no PDF in $out_dir after ${wait_seconds}s (lpstat: $(lpstat -o PDF 2>&1 | head -n 3))"
  return 1
}

# Page size in points after the page's rotation: sets page_w page_h.
page_size() {
  local info rot
  info=$(pdfinfo "$1")
  read -r page_w page_h < <(sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' <<<"$info")
  rot=$(sed -n 's/^Page rot: *\([0-9]*\).*/\1/p' <<<"$info")
  if [ "${rot:-0}" = 90 ] || [ "${rot:-0}" = 270 ]; then
    read -r page_w page_h <<<"$page_h $page_w"
  fi
}

# Dark pixels of the page at 30 dpi: sets img_w img_h dark x0 y0 x1 y1
# (x1, y1 exclusive). threshold: grey levels below it count.
dark_box() {
  local pdf=$1 threshold=$2 base=$work/raster pgm header_len
  rm -f "$base.pgm"
  pdftoppm -r 30 -gray -singlefile "$pdf" "$base" || { fail "pdftoppm $pdf"; return 1; }
  pgm=$base.pgm
  read -r img_w img_h < <(head -c 64 "$pgm" | sed -n 2p)
  header_len=$((3 + ${#img_w} + 1 + ${#img_h} + 1 + 4)) # "P5\n" "w h\n" "255\n"
  read -r dark x0 y0 x1 y1 < <(tail -c +$((header_len + 1)) "$pgm" | od -An -v -tu1 -w"$img_w" |
    awk -v t="$threshold" '
      { for (i = 1; i <= NF; i++) if ($i < t) {
          n++; x = i - 1; y = NR - 1
          if (n == 1 || x < minx) minx = x; if (n == 1 || y < miny) miny = y
          if (x > maxx) maxx = x; if (y > maxy) maxy = y } }
      END { if (n) print n, minx, miny, maxx + 1, maxy + 1; else print 0, 0, 0, 0, 0 }')
}

near() { # near <what> <measured> <expected>
  awk -v a="$2" -v b="$3" -v t="$tolerance" 'BEGIN { d = a - b; exit !(d <= t && d >= -t) }' ||
    fail "$1: measured $2, expected $3 (±$tolerance px at 30 dpi)"
}

# check_layout <stem> <picture aspect w/h> <expected page w pts> <expected page h pts> [inked part of the width, from the left]
# The drawing must fill the margins as printcgm computes it from the caps.
check_layout() {
  local stem=$1 aspect=$2 want_w=$3 want_h=$4 part=${5:-1} expect
  page_size "$pdf"
  near "$stem page width (pt)" "$page_w" "$want_w"
  near "$stem page height (pt)" "$page_h" "$want_h"
  dark_box "$pdf" 128 || return
  expect=$(awk -v lx="$logx" -v ly="$logy" -v hr="$horz" -v vr="$vert" -v ox="$offx" -v oy="$offy" \
    -v m="$margin" -v a="$aspect" -v p="$part" 'BEGIN {
      mx = int(lx * m); if (mx < 5) mx = 5; my = int(ly * m); if (my < 5) my = 5
      W = hr - 2 * mx; H = vr - 2 * my
      if (W / a < H) { dw = W; dh = W / a } else { dh = H; dw = H * a }
      l = ox + mx + int((W - dw) / 2); t = oy + my + int((H - dh) / 2)
      printf "%.1f %.1f %.1f %.1f", l * 30 / lx, t * 30 / ly, (l + dw * p) * 30 / lx, (t + dh) * 30 / ly }')
  read -r ex0 ey0 ex1 ey1 <<<"$expect"
  echo "$stem: page ${page_w}x${page_h} pt, ${img_w}x${img_h} px; drawing ($x0,$y0)-($x1,$y1), expected ($expect)"
  near "$stem left" "$x0" "$ex0"
  near "$stem top" "$y0" "$ey0"
  near "$stem right" "$x1" "$ex1"
  near "$stem bottom" "$y1" "$ey1"
}

stem=e2e-$mode-$$

# A4 portrait, 0.5 in margins: a 2:1 drawing fills the width, centred vertically.
if devcaps A4 portrait && print_page "$stem-a4" wide.cgm -m $margin -s A4 -o portrait; then
  check_layout "$stem-a4" 2 595.3 841.9
fi

# Landscape A4: the page is wider than high and the drawing still fills it.
if devcaps A4 landscape && print_page "$stem-land" wide.cgm -m $margin -s A4 -o landscape; then
  check_layout "$stem-land" 2 841.9 595.3
fi

# Letter, as the paper size option names it.
if devcaps letter portrait && print_page "$stem-letter" wide.cgm -m $margin -s letter; then
  check_layout "$stem-letter" 2 612 792
fi

# An empty picture is an error, not a blank page.
output=$(cd "$drawings" && "$wine_run" "$work/install/printcgm.exe" -f empty.cgm 2>&1 | tr -d '\r')
rc=$?
[ $rc -eq 255 ] || fail "empty picture: exit $rc"
[ "$output" = $'Error:\nEmpty picture in empty.cgm' ] || fail "empty picture: '$output'"

if [ "$mode" = real ]; then
  # Two pictures of one 2:1 extent, the first filled in its left half, the
  # second in its right half: only the first is printed, its box placed
  # as a 2:1 drawing and its ink in the left half; both would fill it.
  if devcaps A4 portrait && print_page "$stem-two" two.cgm -m $margin -s A4; then
    check_layout "$stem-two" 2 595.3 841.9 0.5
  fi
  # A real drawing, read where it lies, gives a page with something on it.
  if [ -f "$corpus/AXE.CGM" ]; then
    touch "$work/corpus.start"
    output=$(cd "$corpus" && "$wine_run" "$work/install/printcgm.exe" -f AXE.CGM -s A4 2>&1 | tr -d '\r')
    rc=$?
    if [ $rc -ne 0 ] || [ -n "$output" ]; then
      fail "corpus AXE.CGM: exit $rc: $output"
    elif wait_for_pdf AXE "$work/corpus.start"; then
      dark_box "$pdf" 250
      echo "corpus AXE.CGM: $dark marked pixels in ($x0,$y0)-($x1,$y1) of ${img_w}x${img_h}"
      [ "${dark:-0}" -gt 100 ] || fail "corpus drawing AXE.CGM printed a blank page"
    fi
  else
    echo "no corpus at $corpus; corpus page not checked"
  fi
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all print checks passed"
