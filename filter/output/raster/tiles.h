// The interpreter's own drawing of tile arrays: the kept descriptors, the
// collected bits of the tile being read, and the tiles drawn by compression
// (null, T.6, bitmap, run length, JPEG, PNG) through the cell-array rows.
#pragma once
#include <cstdint>

#include "interpreter/records/driver_table.h"
#include "output/raster/tile_geometry.h"

enum TileCompression : int32_t {
    TileNullBackground = 0,
    TileNullForeground = 1,
    TileT6 = 2,
    TileT4OneDimensional = 3,
    TileT4TwoDimensional = 4,
    TileBitmap = 5,
    TileRunLength = 6,
    TileJpeg = 7,
    TileLzw = 8,
    TilePng = 9,
};

enum TileDescriptorKind : int { TileKeepArray = 0, TileKeepBitonal = 1, TileKeepTile = 2, TileFreeAll = 3 };

// Largest image a tile may decode to at 3 bytes a cell (1 bit a cell for
// T.6): larger tiles are an error for that tile.
constexpr int64_t TileImageByteLimit = 32 * 1024 * 1024;

// Keeps a copy of the record (a TileArrayDescriptor, BitonalTileRecord or
// TileRecord, with the parameter bytes). 0; -1 for a tile without an array;
// -68.
int outTileDescriptor(int kind, const void* record);
const TileArrayDescriptor* outTileArray();

// The delivery type of a compression the driver does not take: 5 for T.6
// when the driver takes bitmaps (the data is then decoded first), else 0.
int outBitonalTileMode(int32_t compressionType);

// Collecting: stage 0 empties, 1 appends (bit count + 7) / 8 bytes (0 or
// -68). outTileCollected gives what arrived.
int outTileCollect(int stage, int32_t bitCount, const uint8_t* data);
const uint8_t* outTileCollected(int64_t* bitCount);
void outTileCollectedFree();

// Decodes T.6 data of the current tile into its bit map: rows of the cells
// per tile in path direction rounded up to the row padding, one after the
// other. 0 with *bits (freed with kqr_free) and *bitCount; -1 on invalid
// data or a bit map above the limit. The whole tile is decoded at once: its
// codes run across the data's chunks.
int outDecodeT6Tile(int32_t rowPadding, const uint8_t* data, int64_t dataBits, uint8_t** bits,
                    int64_t* bitCount);

// The staged drawing of BITONAL TILE and TILE elements the driver did not
// take: 0 start, 1 data, 2 draw. 0 or -68.
int outBitonalTileData(int stage, int32_t bitCount, const uint8_t* data);
int outTileData(int stage, int32_t bitCount, const uint8_t* data);

// The open tile array as BEGIN and END TILE ARRAY leave it.
struct TileArrayState {
    uint8_t open;              // between BEGIN and END TILE ARRAY
    uint8_t forDriver;         // the driver's beginTileArray entry accepted the array
    int32_t tileNumber;        // BITONAL TILE and TILE elements of the array so far
    uint8_t tileRefused;       // the driver did not take the current tile
    int32_t requestedType;     // compression of the data as it arrives
    int32_t deliveredType;     // compression as it is handed on
};
TileArrayState* tileArrayState();
