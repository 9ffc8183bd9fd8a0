#!/usr/bin/env bash
# Creates the Wine prefix of the tests that change the registry or need a
# known Windows version, set to Windows XP.   setup-prefix.sh <prefix>
set -euo pipefail
prefix=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
CGM_WINEPREFIX=$prefix "$top/cmake/wine-run" --init unused >/dev/null
if [ ! -f "$prefix/.winxp" ]; then
  # Detached from the test's output: Wine's services outlive this script.
  WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
    wine winecfg -v winxp </dev/null >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  touch "$prefix/.winxp"
fi
