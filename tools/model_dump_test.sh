#!/usr/bin/env bash
# model_dump.exe as the README runs it: the staging folder installed into the
# build's installed prefix, the tool under cmake/wine-run there.
#   model_dump_test.sh <repository top> <build tree> <corpus folder>
set -uo pipefail
top=$1 tree=$2 corpus=$3
prefix=$tree/installed-prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$top/scripts/install-staging" "$tree/bin" "$prefix" >/dev/null || { echo "FAIL: install-staging"; exit 1; }
run() { CGM_WINEPREFIX=$prefix "$top/cmake/wine-run" "$tree/tools/model_dump.exe" "$@"; }

drawing=$corpus/ICN-S1000DBIKE-AAA-D000000-0-U8025-00536-A-04-1.CGM
out=$(run "Z:$drawing" 2>/tmp/model_dump_test.$$ | tr -d '\r'); rc=$?
err=$(tr -d '\r' </tmp/model_dump_test.$$); rm -f /tmp/model_dump_test.$$
[ $rc -eq 0 ] || fail "exit $rc on $drawing: $err"
# As many structures as the file begins: BEGIN APPLICATION STRUCTURE is class 0, id 21.
begun=$(python3 - "$drawing" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read(); i = n = 0
while i + 2 <= len(d):
    w = d[i] << 8 | d[i + 1]; i += 2; l = w & 31; more = False
    if l == 31: l2 = d[i] << 8 | d[i + 1]; i += 2; more = bool(l2 & 0x8000); l = l2 & 0x7fff
    while True:
        i += l
        if not more: break
        l2 = d[i] << 8 | d[i + 1]; i += 2; more = bool(l2 & 0x8000); l = l2 & 0x7fff
    i += i & 1
    n += (w >> 12, (w >> 5) & 0x7f) == (0, 21)
print(n)
PY
)
got=$(printf '%s\n' "$out" | grep -c $'^aps\t')
[ "$got" -eq "$begun" ] || fail "$got structures dumped, the file begins $begun"
printf '%s\n' "$out" | head -1 | grep -q $'^doc\t' || fail "no doc line first"
[ "$(printf '%s\n' "$out" | grep -c $'^pic\t1\t')" -eq 1 ] || fail "not one picture line"
printf '%s\n' "$out" | grep -q $'^text\tSpotgen_1\t' || fail "no text hotspot"
printf '%s\n' "$err" | grep -q "^Loaded 'C:\\\\Program Files\\\\Lumeno\\\\gravfilt.dll'.$" || fail "filter not loaded from the install folder: $err"

notcgm=$(mktemp --suffix=.cgm); echo "no drawing" >"$notcgm"
err=$(run "Z:$notcgm" 2>&1 >/dev/null | tr -d '\r'); rc=$?
rm -f "$notcgm"
[ $rc -eq 1 ] || fail "exit $rc on a file that is no drawing"
printf '%s\n' "$err" | grep -q "Import failed." || fail "no import failure logged: $err"
run >/dev/null 2>&1; [ $? -eq 2 ] || fail "no usage exit without a file"

[ $failures -eq 0 ] && echo "model_dump: ok"
exit $((failures > 0))
