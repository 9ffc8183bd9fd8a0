// The metafile driver's tile entries: it takes tile arrays whose rows run
// along x and draws uncompressed bitonal tiles (and T.6 tiles the output
// layer decoded for it) as 1-bit DIBs.
#include <windows.h>

#include <climits>
#include <cstring>

#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/alloc.h"
#include "output/raster/tile_geometry.h"
#include "output/raster/tiles.h"
#include "output/gdi/gdi_conversions.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"

namespace {

constexpr int32_t TileHeaderBytes = 40 + 2 * 4;   // header and two colours

struct DriverTiles {
    TileArrayDescriptor array;
    bool haveArray;
    BitonalTileRecord tile;
    TilePlacement placement;
    bool placed;
    // The visible cells as a 1-bit DIB, filled row by row as the data's
    // bits arrive (the first row arriving is the bottom row); null when the
    // tile is too large or memory runs out.
    BITMAPINFO* image;
    int64_t stride;
    int64_t rowBits;        // a row of the data: the cells per tile rounded up to the padding
    int64_t nextRow;        // the next image row to fill
    size_t dataBytes;       // whole bytes of the chunks taken so far
    int64_t dataBits;       // their bits: the last chunk counts its bit count
    // The data from the first byte of the next row on, where that row's
    // bits run into chunks yet to come: bytes [carryStart, carryStart +
    // carryBytes), ending where the last chunk ended.
    uint8_t* carry;
    size_t carryStart;
    size_t carryBytes;
    size_t carryCapacity;
    uint8_t* joined;        // a row's bytes from the carry and a chunk together
} g_tiles{};

void freeData()
{
    kqr_free(g_tiles.image);
    kqr_free(g_tiles.carry);
    kqr_free(g_tiles.joined);
    g_tiles.image = nullptr;
    g_tiles.carry = g_tiles.joined = nullptr;
    g_tiles.carryStart = g_tiles.carryBytes = g_tiles.carryCapacity = 0;
    g_tiles.dataBytes = 0;
    g_tiles.dataBits = 0;
    g_tiles.nextRow = 0;
}

RGBQUAD quadOf(const TileColour& c)
{
    return {ColourComponentToByte(c.components[2]), ColourComponentToByte(c.components[1]),
            ColourComponentToByte(c.components[0]), 0};
}

uint8_t* imagePixels() { return reinterpret_cast<uint8_t*>(g_tiles.image) + TileHeaderBytes; }

// The zeroed image of the placed tile with the two colours; stays null
// when it is empty, above the limit or memory runs out.
void startImage()
{
    const TilePlacement& pl = g_tiles.placement;
    const int64_t w = pl.visiblePath;
    const int64_t h = pl.visibleLine;
    const int64_t stride = ((w + 7) / 8 + 3) & ~int64_t(3);
    if (w < 1 || h < 1 || stride * h > CellImageByteLimit)
        return;
    auto* info = static_cast<BITMAPINFO*>(kqr_calloc(1, size_t(TileHeaderBytes + stride * h)));
    g_tiles.joined = static_cast<uint8_t*>(kqr_malloc(size_t((w + 7) / 8 + 1)));
    if (!info || !g_tiles.joined) {
        kqr_free(info);
        return;
    }
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biWidth = LONG(w);
    info->bmiHeader.biHeight = LONG(h);
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 1;
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = DWORD(stride * h);
    // Named: some players size the colour table from this field alone.
    info->bmiHeader.biClrUsed = 2;
    info->bmiColors[0] = quadOf(g_tiles.tile.background);
    info->bmiColors[1] = quadOf(g_tiles.tile.foreground);
    g_tiles.image = info;
    g_tiles.stride = stride;
    // Rows of the file: the cells per tile rounded up to the row padding.
    int64_t rowBits = g_tiles.array.cellsPerTilePath;
    const int32_t padding = g_tiles.tile.rowPadding;
    if (padding > 0 && rowBits % padding != 0)
        rowBits += padding - rowBits % padding;
    g_tiles.rowBits = rowBits;
}

// Copies `bits` bits starting at bit `from` (0 to 7) of the source into a DIB row.
void copyBits(const uint8_t* source, int64_t from, int64_t bits, uint8_t* row)
{
    if (from == 0) {
        std::memcpy(row, source, size_t(bits >> 3));
        if (bits & 7)
            row[bits >> 3] = uint8_t(source[bits >> 3] & (0xFF00u >> (bits & 7)));
        return;
    }
    for (int64_t i = 0; i < bits; ++i) {
        const int64_t at = from + i;
        if ((source[at >> 3] >> (7 - (at & 7))) & 1)
            row[i >> 3] |= uint8_t(0x80u >> (i & 7));
    }
}

int64_t rowStartBit(int64_t row)
{
    return (g_tiles.placement.firstLine + row) * g_tiles.rowBits + g_tiles.placement.firstPath;
}

// Keeps bytes [from, chunkStart + n) of the data, from the carry and the
// chunk; false when memory runs out.
bool keepFrom(size_t from, const uint8_t* chunk, size_t chunkStart, size_t n)
{
    const size_t end = chunkStart + n;
    if (from >= end) {
        g_tiles.carryStart = from;
        g_tiles.carryBytes = 0;
        return true;
    }
    const size_t fromCarry = from < chunkStart ? chunkStart - from : 0;
    if (fromCarry > 0)
        std::memmove(g_tiles.carry, g_tiles.carry + (from - g_tiles.carryStart), fromCarry);
    const size_t need = end - from;
    if (need > g_tiles.carryCapacity) {
        auto* grown = static_cast<uint8_t*>(kqr_realloc(g_tiles.carry, need));
        if (!grown)
            return false;
        g_tiles.carry = grown;
        g_tiles.carryCapacity = need;
    }
    std::memcpy(g_tiles.carry + fromCarry, chunk + (n - (need - fromCarry)), need - fromCarry);
    g_tiles.carryStart = from;
    g_tiles.carryBytes = need;
    return true;
}

// Takes a chunk of whole bytes (the bits past its bit count in its last
// byte count when another chunk follows) and fills the rows it completes;
// false when memory runs out.
bool takeChunk(int32_t bitCount, const uint8_t* chunk)
{
    const size_t n = (size_t(bitCount) + 7) / 8;
    const size_t chunkStart = g_tiles.dataBytes;
    g_tiles.dataBits = int64_t(chunkStart) * 8 + bitCount;
    g_tiles.dataBytes += n;
    if (!g_tiles.image)
        return true;
    const int64_t w = g_tiles.placement.visiblePath;
    const int64_t h = g_tiles.placement.visibleLine;
    for (; g_tiles.nextRow < h; ++g_tiles.nextRow) {
        const int64_t from = rowStartBit(g_tiles.nextRow);
        if (from + w > g_tiles.dataBits)
            break;   // the rows the data does not hold stay the background
        const size_t first = size_t(from >> 3);
        const size_t last = size_t((from + w - 1) >> 3);
        const uint8_t* bytes = g_tiles.joined;
        if (first >= chunkStart) {
            bytes = chunk + (first - chunkStart);
        } else {
            const size_t early = chunkStart - first;
            std::memcpy(g_tiles.joined, g_tiles.carry + (first - g_tiles.carryStart), early);
            std::memcpy(g_tiles.joined + early, chunk, last + 1 - chunkStart);
        }
        copyBits(bytes, from & 7, w, imagePixels() + size_t(g_tiles.nextRow * g_tiles.stride));
    }
    return g_tiles.nextRow >= h || keepFrom(size_t(rowStartBit(g_tiles.nextRow) >> 3), chunk, chunkStart, n);
}

void drawImage()
{
    const TilePlacement& pl = g_tiles.placement;
    const int w = int(pl.visiblePath);
    const int h = int(pl.visibleLine);
    const DevicePoint* k = pl.corners;   // first, end of the first row, diagonal
    double x = k[0].x;
    double y = k[2].y;
    double dw = double(k[1].x) - k[0].x;
    double dh = double(k[1].y) - k[2].y;
    x += dw >= 0 ? -0.5 : 0.5;
    y += dh >= 0 ? -0.5 : 0.5;
    dw += dw >= 0 ? 0.5 : -0.5;
    dh += dh >= 0 ? 0.5 : -0.5;
    SetStretchBltMode(GslMetafileDc, COLORONCOLOR);
    StretchDIBits(GslMetafileDc, truncatedLong(x), truncatedLong(y), truncatedLong(dw), truncatedLong(dh), 0, 0, w, h,
                  imagePixels(), g_tiles.image, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(GslMetafileDc, HALFTONE);
}

}  // namespace

int GSLtileArray(void*, const TileArrayDescriptor* array, int* status)
{
    setStatus(status, 0);
    freeData();
    g_tiles = DriverTiles{};
    if (!array)
        return 1;
    // A DIB cannot turn rows that run along y: the output layer draws those.
    if (array->pathDirection != 0 && array->pathDirection != 2)
        return 1;
    g_tiles.array = *array;
    g_tiles.haveArray = true;
    return 0;
}

int GSLbitonalTile(void*, const BitonalTileRecord* tile, int* status)
{
    setStatus(status, 0);
    if (!tile)
        return 1;
    g_tiles.tile = *tile;
    g_tiles.tile.parameters = nullptr;
    g_tiles.tile.parameterLength = 0;
    return 0;
}

int GSLbitonalTileData(void*, int stage, int32_t bitCount, const uint8_t* bytes, int* status)
{
    setStatus(status, 0);
    switch (stage) {
    case 0:
        // The tile's place counts every tile of the array, also those the
        // output layer drew.
        freeData();
        g_tiles.placed = g_tiles.haveArray &&
                         outTileGeometry(g_tiles.array, tileArrayState()->tileNumber, &g_tiles.placement) == 0;
        if (g_tiles.placed)
            startImage();
        return 0;
    case 1:
        // Data past the limit is not taken; its rows stay the background.
        if (g_tiles.placed && bitCount > 0 && bytes && g_tiles.dataBytes < size_t(CellImageByteLimit) &&
            !takeChunk(bitCount, bytes))
            g_tiles.placed = false;
        return 0;
    case 2:
        // A tile whose data did not arrive (a failed decoding) is not drawn.
        if (g_tiles.placed && g_tiles.image && g_tiles.dataBytes > 0)
            drawImage();
        freeData();
        return 0;
    default:
        return 0;
    }
}
