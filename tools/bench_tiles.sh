#!/usr/bin/env bash
# Tile import benchmark: a 4000 x 4000 photograph as 4 x 4 baseline JPEG
# tiles (cjpeg) and a 10000 x 10000 bilevel drawing as one T.6 tile
# (tiffcp -c g4), imported through Gravfilt.dll under Wine, against djpeg and
# libtiff (tiffcp -c none) decoding the same data natively.
#   tools/bench_tiles.sh [tree]     (after one scripts/test; DISPLAY set)
# tree: the Windows build tree, build/win unless given (e.g. a Release tree).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import struct, sys
out = sys.argv[1]
n, tile = 4000, 1000
def row(y):
    r = bytearray(3 * n)
    for x in range(0, n, 4):
        v = ((x * 255) // n, (y * 255) // n, ((x ^ y) * 7) & 255)
        r[3 * x:3 * x + 12] = bytes(v) * 4
    return bytes(r)
rows = [row(y) for y in range(n)]
for ty in range(4):
    for tx in range(4):
        with open("%s/photo-%d.ppm" % (out, ty * 4 + tx), "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (tile, tile))
            for y in range(ty * tile, ty * tile + tile):
                f.write(rows[y][3 * tx * tile:3 * (tx + 1) * tile])
with open("%s/photo.ppm" % out, "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (n, n))
    f.writelines(rows)
# Bilevel 10000 x 10000: lines, a frame and text-like dashes.
w = h = 10000
stride = w // 8
blank = bytes(stride)
dashes = bytes([0b11101110, 0b01111011, 0, 0b11011100, 0xFF, 0]) * (stride // 6) + bytes(stride % 6)
ruled = b"\xff" * stride
pixels = bytearray()
for y in range(h):
    if y % 400 == 0:
        pixels += ruled
    elif 40 <= y % 400 < 52:
        pixels += dashes[(y % 3):] + dashes[:(y % 3)]
    else:
        r = bytearray(blank)
        r[(y * 7 // 8) % stride] = 0x80
        pixels += r
entries = [(256, 4, w), (257, 4, h), (258, 3, 1), (259, 3, 1), (262, 3, 0), (273, 4, 0), (277, 3, 1),
           (278, 4, h), (279, 4, len(pixels))]
data_offset = 8 + 2 + 12 * len(entries) + 4
ifd = struct.pack("<H", len(entries))
for tag, kind, value in entries:
    value = data_offset if tag == 273 else value
    ifd += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
with open("%s/drawing.tif" % out, "wb") as f:
    f.write(b"II*\x00" + struct.pack("<I", 8) + ifd + b"\x00\x00\x00\x00" + pixels)
PY

for k in $(seq 0 15); do cjpeg -quality 90 -baseline "$work/photo-$k.ppm" >"$work/photo-$k.jpg"; done
cjpeg -quality 90 -baseline "$work/photo.ppm" >"$work/photo.jpg"
tiffcp -c g4 -r 10000 "$work/drawing.tif" "$work/drawing-g4.tif"
python3 - "$work" <<'PY'
import struct, sys
d = open(sys.argv[1] + "/drawing-g4.tif", "rb").read()
e = "<" if d[:2] == b"II" else ">"
ifd = struct.unpack(e + "I", d[4:8])[0]
n = struct.unpack(e + "H", d[ifd:ifd + 2])[0]
f = {}
for k in range(n):
    tag, kind, count = struct.unpack(e + "HHI", d[ifd + 2 + 12 * k:ifd + 10 + 12 * k])
    raw = d[ifd + 10 + 12 * k:ifd + 14 + 12 * k]
    f[tag] = struct.unpack(e + ("H" if kind == 3 else "I"), raw[:2] if kind == 3 else raw)[0]
open(sys.argv[1] + "/drawing.g4", "wb").write(d[f[273]:f[273] + f[279]])
PY

best() {   # best of 3 wall times of a command, in seconds
  local b=
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    b=$(awk -v a="$s" -v z="$e" -v b="$b" 'BEGIN { t = z - a; print (b == "" || t < b) ? t : b }')
  done
  echo "$b"
}
djpeg_tiles() { for k in $(seq 0 15); do djpeg -outfile "$work/out.ppm" "$work/photo-$k.jpg"; done; }
echo "djpeg, 16 tiles of 1000x1000: $(best djpeg_tiles) s"
echo "djpeg, one 4000x4000 file:    $(best djpeg -outfile "$work/out.ppm" "$work/photo.jpg") s"
echo "tiffcp -c none (libtiff G4 decoding) 10000x10000: $(best tiffcp -c none "$work/drawing-g4.tif" "$work/out.tif") s"
ls -l "$work"/drawing.g4 | awk '{ print "T.6 strip: " $5 " bytes" }'

tree=$(cd "${1:-$top/build/win}" && pwd)
run() { CGM_WINEPREFIX=$top/build/win/wineprefix "$top/cmake/wine-run" "$tree/tools/bench_tiles.exe" "$tree/filter/Gravfilt.dll" "$@"; }
jpegs=()
for k in $(seq 0 15); do jpegs+=("Z:$work/photo-$k.jpg"); done
run jpeg 4 1000 "${jpegs[@]}"
run t6 10000 10000 "Z:$work/drawing.g4"
