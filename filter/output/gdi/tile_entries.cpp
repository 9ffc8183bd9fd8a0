// The metafile driver's tile entries: it takes tile arrays whose rows run
// along x and draws uncompressed bitonal tiles (and T.6 tiles the output
// layer decoded for it) as 1-bit DIBs.
#include <windows.h>

#include <climits>
#include <cstring>

#include "elements/graphical_primitives.h"
#include "records/alloc.h"
#include "raster/tile_geometry.h"
#include "raster/tiles.h"
#include "gdi/gdi_conversions.h"
#include "gdi/gdi_driver.h"
#include "gdi/gdi_objects.h"

namespace {

constexpr int32_t TileHeaderBytes = 40 + 2 * 4;   // header and two colours

struct DriverTiles {
    TileArrayDescriptor array;
    bool haveArray;
    BitonalTileRecord tile;
    TilePlacement placement;
    bool placed;
    uint8_t* data;       // the tile's rows as they arrive
    size_t dataBytes;
    size_t dataCapacity;
    int64_t dataBits;
} g_tiles{};



void freeData()
{
    kqr_free(g_tiles.data);
    g_tiles.data = nullptr;
    g_tiles.dataBytes = g_tiles.dataCapacity = 0;
    g_tiles.dataBits = 0;
}

// Appends a chunk; bits beyond whole bytes of earlier chunks are not kept
// (each chunk starts on a byte).
bool appendData(int32_t bitCount, const uint8_t* bytes)
{
    const size_t n = (size_t(bitCount) + 7) / 8;
    if (g_tiles.dataBytes + n > g_tiles.dataCapacity) {
        size_t want = g_tiles.dataCapacity ? g_tiles.dataCapacity : 4096;
        while (want < g_tiles.dataBytes + n)
            want *= 2;
        auto* grown = static_cast<uint8_t*>(kqr_realloc(g_tiles.data, want));
        if (!grown)
            return false;
        g_tiles.data = grown;
        g_tiles.dataCapacity = want;
    }
    std::memcpy(g_tiles.data + g_tiles.dataBytes, bytes, n);
    g_tiles.dataBits = int64_t(g_tiles.dataBytes) * 8 + bitCount;
    g_tiles.dataBytes += n;
    return true;
}

RGBQUAD quadOf(const TileColour& c)
{
    return {ColourComponentToByte(c.components[2]), ColourComponentToByte(c.components[1]),
            ColourComponentToByte(c.components[0]), 0};
}

// Copies `bits` bits starting at bit `from` of the source into a DIB row.
void copyBits(const uint8_t* source, int64_t from, int64_t bits, uint8_t* row)
{
    if ((from & 7) == 0) {
        std::memcpy(row, source + (from >> 3), size_t(bits >> 3));
        if (bits & 7)
            row[bits >> 3] = uint8_t(source[(from + bits) >> 3] & (0xFF00u >> (bits & 7)));
        return;
    }
    for (int64_t i = 0; i < bits; ++i) {
        const int64_t at = from + i;
        if ((source[at >> 3] >> (7 - (at & 7))) & 1)
            row[i >> 3] |= uint8_t(0x80u >> (i & 7));
    }
}

// The visible cells of the tile as one 1-bit DIB: the first row arriving
// is the bottom row, as the cell array images are.
void drawTile()
{
    const TileArrayDescriptor& a = g_tiles.array;
    const TilePlacement& pl = g_tiles.placement;
    const int64_t w = pl.visiblePath;
    const int64_t h = pl.visibleLine;
    const int64_t stride = ((w + 7) / 8 + 3) & ~int64_t(3);
    if (w < 1 || h < 1 || stride * h > CellImageByteLimit)
        return;
    const size_t bytes = size_t(TileHeaderBytes + stride * h);
    auto* info = static_cast<BITMAPINFO*>(kqr_calloc(1, bytes));
    if (!info)
        return;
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
    uint8_t* pixels = reinterpret_cast<uint8_t*>(info) + TileHeaderBytes;

    // Rows of the file: the cells per tile rounded up to the row padding.
    int64_t rowBits = a.cellsPerTilePath;
    const int32_t padding = g_tiles.tile.rowPadding;
    if (padding > 0 && rowBits % padding != 0)
        rowBits += padding - rowBits % padding;
    for (int64_t r = 0; r < h; ++r) {
        const int64_t from = (pl.firstLine + r) * rowBits + pl.firstPath;
        if (from + w > g_tiles.dataBits)
            break;   // the rows the data does not hold stay the background
        copyBits(g_tiles.data, from, w, pixels + size_t(r * stride));
    }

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
    StretchDIBits(GslMetafileDc, truncatedLong(x), truncatedLong(y), truncatedLong(dw), truncatedLong(dh), 0, 0, int(w), int(h),
                  pixels, info, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(GslMetafileDc, HALFTONE);
    kqr_free(info);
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
        return 0;
    case 1:
        // Data past the limit is not kept; its rows stay the background.
        if (g_tiles.placed && bitCount > 0 && bytes && g_tiles.dataBytes < size_t(CellImageByteLimit) &&
            !appendData(bitCount, bytes))
            g_tiles.placed = false;
        return 0;
    case 2:
        // A tile whose data did not arrive (a failed decoding) is not drawn.
        if (g_tiles.placed && g_tiles.dataBytes > 0)
            drawTile();
        freeData();
        return 0;
    default:
        return 0;
    }
}
