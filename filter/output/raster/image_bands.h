// The image-band path for drivers with image entries: cells become bands of
// (count, palette index) pairs, each followed by the band's palette of at
// most 256 colours.
#pragma once
#include <cstdint>

#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"

struct ImagePaletteEntry4 {
    float red, green, blue, fourth;
    int32_t key;
    int32_t index;
};

struct ImagePalette {
    ImagePaletteEntry4 entries[ImagePaletteCapacity];   // sorted by key
    int32_t count;
};

// Bit k of v moved to bit 3k.
uint32_t spreadBits(uint32_t v);
// The palette key of a colour of components 0..1.
int32_t imagePaletteKey(float red, float green, float blue);
// The index of the colour in the palette; a new colour is added while there
// is room, else the entry of the nearest key is taken (the upper one on a tie).
int32_t imagePaletteIndex(ImagePalette* palette, float red, float green, float blue);
// Index in the standard image palette (a 5 x 9 x 5 cube, then 31 greys).
int32_t standardPaletteIndex(float red, float green, float blue);
// The standard palette, in key order.
void standardPalette(ImagePalette* palette);
// Appends the (count, index) pairs of a run; false when memory runs out.
bool appendBandPairs(int64_t count, int32_t index);

// Whether the instance's driver takes image bands and the image switch is on.
bool imageBandsWanted();

// Cell arrays (the services of raster/cell_array.h): set-up after the
// geometry is known answers 1 when the rows go to bands; stages as
// outCellArrayRows. 0 or -68.
int imageBandSetup();
int imageBandStage(int stage, int32_t runCount, const ColourRun* runs);

// Colour tiles: origin, cell vectors and size of the visible cells; runs of
// (count, red, green, blue); 0 or -68.
int imageBandTileBegin(DevicePoint origin, DevicePoint column, DevicePoint row, int32_t nx, int32_t ny);
int imageBandTileRow(int32_t runCount, const float* runs);
int imageBandTileEnd();
