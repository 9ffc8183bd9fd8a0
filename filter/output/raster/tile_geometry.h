// Where one tile of a tile array lies on the device, and which of its cells
// show.
#pragma once
#include <cstdint>

#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"

// A colour in the driver's form.
struct TileColour {
    float components[4];
    int32_t index;
};

// Descriptor of a BITONAL TILE as the driver's bitonalTile entry gets it.
struct BitonalTileRecord {
    int32_t compressionType;
    int32_t rowPadding;
    TileColour background;
    TileColour foreground;
    int32_t parameterLength;
    const uint8_t* parameters;   // none when parameterLength < 1
};

// Descriptor of a TILE as the driver's tile entry gets it.
struct TileRecord {
    int32_t compressionType;
    int32_t rowPadding;
    int32_t cellColourPrecision;
    int32_t parameterLength;
    const uint8_t* parameters;
};

// BEGIN TILE ARRAY as the driver's beginTileArray entry gets it: 14 words in
// element order. Cell sizes are the reciprocals of the device lengths of one
// cell (0 when that length is 0).
struct TileArrayDescriptor {
    float x;
    float y;
    int32_t pathDirection;      // 0..3: along +x, +y, -x, -y
    int32_t lineDirection;      // 0: 90 degrees, 1: 270 degrees
    int32_t tilesInPath;
    int32_t tilesInLine;
    int32_t cellsPerTilePath;
    int32_t cellsPerTileLine;
    float cellSizePath;
    float cellSizeLine;
    int32_t offsetPath;
    int32_t offsetLine;
    int32_t cellsInPath;
    int32_t cellsInLine;
};
static_assert(sizeof(TileArrayDescriptor) == 56, "tile array descriptor is 14 words");

struct TilePlacement {
    // First cell's corner, end of the first visible row, diagonal corner.
    DevicePoint corners[3];
    DevicePoint pathStep;      // device vector of one cell along the path
    DevicePoint lineStep;      // and along the line progression
    int32_t firstPath;         // first visible cell in the tile, path direction
    int32_t firstLine;
    int32_t visiblePath;       // visible cells in path direction
    int32_t visibleLine;
};

// Placement of tile `tileNumber` (counted row after row of the tile grid);
// sx, sy: signs of the VDC-to-device scale in x and y. 0, or -1 for a path
// direction outside 0..3, a tile outside the grid or a negative image offset.
int tileGeometry(const TileArrayDescriptor& array, int32_t tileNumber, float sx, float sy, TilePlacement* out);

// The same with the signs of the current mapping.
int outTileGeometry(const TileArrayDescriptor& array, int32_t tileNumber, TilePlacement* out);
