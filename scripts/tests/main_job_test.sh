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
mapfile -t lines < <(grep -E '^    bash scripts/cgm (print|png|view) drawing\.cgm' "$top/README.md" | sed 's/^    //')
[ ${#lines[@]} -eq 4 ] || { echo "FAIL: README has ${#lines[@]} main-job lines, expected view, view --png, print and png"; exit 1; }
export CGM_WINEPREFIX=$top/build/win/installed-prefix

compare=$top/scripts/tests/png_compare.py
# dark_share <image file>: share of pixels darker than mid-grey, in per mille.
dark_share() { python3 "$compare" dark "$1"; }

cd "$top"
# close_view <view command's pid>: asks the container's window to close, as
# a user would, until the command has ended (at most 60 s).
close_view() {
  for _ in $(seq 60); do
    sleep 1
    kill -0 "$1" 2>/dev/null || return 0
    "$top/cmake/wine-run" taskkill /im lumeno-host.exe 2>&1 | grep -q 'Close message sent' || continue
    for _ in $(seq 20); do
      kill -0 "$1" 2>/dev/null || return 0
      sleep 0.5
    done
  done
  return 1
}

for line in "${lines[@]}"; do
  cmd=${line//drawing.png/$work/drawing.png}
  cmd=${cmd//out.png/$work/out.png}
  cmd=${cmd//drawing.cgm/$drawing}
  echo "+ $cmd"
  case $line in
  *" view drawing.cgm")
    # It shows the window until the user closes it: the command ends with
    # success only through that window's close.
    bash -c "$cmd" >"$work/view.out" 2>&1 &
    view=$!
    close_view $view || { kill $view; fail "the view did not end when its window was asked to close"; }
    wait $view
    rc=$?
    out=$(cat "$work/view.out")
    ;;
  *)
    out=$(bash -c "$cmd" 2>&1)
    rc=$?
    ;;
  esac
  echo "$out"
  [ $rc -eq 0 ] || { fail "exit $rc: $line"; continue; }
  case $line in
  *" view drawing.cgm")
    [ "$out" = "cgm: $drawing shown" ] || fail "view said: $out"
    ;;
  *" --png "*)
    [ -f "$work/out.png" ] || { fail "no PNG written by view"; continue; }
    share=$(dark_share "$work/out.png")
    [ "$share" -ge 1 ] || fail "out.png is blank ($share per mille dark)"
    ;;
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

# What the control shows is the filter's drawing.
python3 "$compare" same "$work/out.png" "$work/drawing.png" || fail "the view's PNG is not the filter's drawing"

# A path a page must carry intact: the page keeps it whole whatever it
# holds, and the control shows it for names Windows programs can use.
python3 - "$top/scripts/view-page.py" <<'PY' || fail "a page does not carry its drawing's path"
import html.parser, importlib.util, sys, urllib.parse
spec = importlib.util.spec_from_file_location('view_page', sys.argv[1])
view_page = importlib.util.module_from_spec(spec)
spec.loader.exec_module(view_page)
class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags, self.title, self.params, self.scripts = [], '', [], 0
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'param':
            self.params.append(dict(attrs))
        self.scripts += tag == 'script'
    def handle_data(self, data):
        if self.tags and self.tags[-1] == 'title':
            self.title += data
failed = False
for name in ['a "b" & <c>.cgm', "x'><script>alert(1)</script>.cgm", '&lt;b&gt; &amp; %41 #1.cgm']:
    path = '/tmp/dir &<"/' + name
    parser = Page()
    parser.feed(view_page.page(path))
    src = parser.params[0].get('value', '') if len(parser.params) == 1 else ''
    back = urllib.parse.unquote(src[len('file:///Z:'):]) if src.startswith('file:///Z:') else None
    ok = back == path and parser.title == path.rsplit('/', 1)[1] and parser.scripts == 2 and parser.tags.count('object') == 1
    print(f"page for {path!r}: {'kept' if ok else 'broken'}: src {src}, title {parser.title!r}, scripts {parser.scripts}")
    failed |= not ok
sys.exit(failed)
PY
names=('a b & c.cgm' "it's; a=b, c #1.cgm" '&lt;b&gt; &amp;.cgm' 'p%41.cgm')
odd_dir=$(mktemp -d /tmp/cgmodd.XXXXXX)
trap 'rm -rf "$odd_dir"' EXIT
for name in "${names[@]}"; do
  cp "$drawing" "$odd_dir/$name"
  out=$(bash scripts/cgm view "$odd_dir/$name" --png "$odd_dir/view.png" 2>&1)
  rc=$?
  echo "view '$name': rc $rc: $out"
  [ $rc -eq 0 ] || { fail "view of '$name': exit $rc"; continue; }
  python3 "$compare" same "$odd_dir/view.png" "$work/out.png" >/dev/null || fail "view of '$name' shows another image"
  rm -f "$odd_dir/view.png"
done
# A path Windows programs cannot name is refused with one line.
cp "$drawing" "$odd_dir/q\"uote <b>.cgm"
out=$(bash scripts/cgm view "$odd_dir/q\"uote <b>.cgm" 2>&1)
rc=$?
echo "view 'q\"uote <b>.cgm': rc $rc: $out"
[ $rc -ne 0 ] && [ "$out" = "cgm: $odd_dir/q\"uote <b>.cgm: its path holds a character Windows programs cannot use" ] ||
  fail "a path Windows cannot name was not refused in one line: $out"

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
views=() shows=()
for _ in 1 2 3; do
  views+=("$(seconds bash scripts/cgm view "$drawing" --png "$work/again.png")")
  # The container on the drawing itself, in the class registered for it.
  shows+=("$(seconds env DISPLAY="$display" "$top/cmake/wine-run" 'C:\Program Files\Lumeno\lumeno-host.exe' \
    "Z:$drawing" --png "Z:$work/shown.png")")
done
echo "later views $(best "${views[@]}") ms, the container alone $(best "${shows[@]}") ms"
[ -f "$work/shown.png" ] || fail "the container alone wrote no PNG"
[ $(($(best "${views[@]}") - $(best "${shows[@]}"))) -le 1000 ] || fail "a later view costs over 1 s beyond the container"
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
trap 'rm -rf "$bad_dir" "$odd_dir"' EXIT
mkdir -p "$bad_dir/folder.cgm"
: >"$bad_dir/empty.cgm"
echo "not a metafile" >"$bad_dir/text.cgm"
for bad in "$bad_dir/missing.cgm" "$bad_dir/folder.cgm" "$bad_dir/empty.cgm" "$bad_dir/text.cgm"; do
  for job in print png view view-png; do
    args=("$bad")
    [ $job = png ] && args+=("$bad_dir/bad.png")
    [ $job = view-png ] && args+=(--png "$bad_dir/bad.png")
    out=$(timeout 120 bash scripts/cgm ${job%-png} "${args[@]}" 2>&1)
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
