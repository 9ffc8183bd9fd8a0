#!/usr/bin/env bash
# Runs a test program with drawings served over http from 127.0.0.1: the
# same drawing plain and gzipped, a truncated gzip, a body that is no
# drawing and an empty file. The program learns the port from CGM_HTTP_PORT
# and the served folder (as a Wine path) from CGM_HTTP_DIR.
#   http_serve.sh <drawing> <program> [args...]
set -euo pipefail
drawing=$1; shift
top=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
log=$dir.log
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$dir" "$log"' EXIT
cp "$drawing" "$dir/plain.cgm"
gzip -9 -c "$drawing" >"$dir/gzipped.cgm"
size=$(stat -c %s "$dir/gzipped.cgm")
head -c $((size / 2)) "$dir/gzipped.cgm" >"$dir/truncated.cgm"
printf 'This is no drawing.\n' >"$dir/notcgm.cgm"
: >"$dir/empty.cgm"
# More than the test's inflate limit of 1 MiB once inflated.
head -c $((3 * 1024 * 1024)) /dev/zero | gzip -9 -c >"$dir/bomb.cgm"
cat >"$dir/page.htm" <<'HTML'
<html><body></body></html>
HTML
cp "$top/control/tests/fixtures/control_pages/"*.htm "$dir/"
# The log exists before the server opens it, or the first read can fail.
: >"$log"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$dir" >>"$log" 2>&1 &
server=$!
for _ in $(seq 100); do
  port=$(sed -n 's/.*port \([0-9][0-9]*\).*/\1/p' "$log" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the http server did not start"; cat "$log"; exit 1; }
rc=0
CGM_HTTP_PORT=$port CGM_HTTP_DIR="Z:$dir" "$top/cmake/wine-run" "$@" || rc=$?
exit $rc
