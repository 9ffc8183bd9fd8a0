// The metafile driver: its user value, its driver-wide state and the entries
// it puts into the OutputDriverTable. Everything draws into the metafile DC
// of the running import (GslMetafileDc).
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "interpreter/records/device_description.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"

// ---- User value and colour histogram ---------------------------------------

struct ColourHistogramEntry {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
    uint32_t count;
    uint32_t key;
};

struct GslWorkstation {
    uint32_t modeBits;
    FILE* traceStream;
    uint32_t flagWord;
    ColourHistogramEntry* histogram;
    int32_t histogramCapacity;
    int32_t histogramCount;
    uint32_t* spreadTable;        // 256 entries
    uint8_t* paletteBuffer;       // PaletteBufferBytes
};

constexpr int32_t HistogramLimit = 16535;   // above this many entries the histogram is full
constexpr int32_t HistogramGrowth = 4096;
constexpr int32_t PaletteBufferBytes = 2048;

// ---- Tables ------------------------------------------------------------------

struct PatternTableEntry {
    int32_t nx;
    int32_t ny;
    int32_t patternIndex;
    int32_t* colourIndices;   // nx x ny, row by row
    uint32_t* colourList;     // RGBQUAD words
    int32_t colourCount;
    HGLOBAL packedDib;
    int32_t version;
};

struct LineTypeTableEntry {
    int32_t lineType;
    int32_t count;
    float* lengths;
    float cycleLength;   // device units
};

struct CharsetDesignation {
    int16_t type;
    char* text;
};
constexpr int32_t CharsetListCapacity = 256;

// ---- Driver-wide state ---------------------------------------------------------

constexpr int32_t DefaultDeviceMax = 16383;

struct GslDriverState {
    // Device rectangle: set from the VDC extent and by the window entry.
    int32_t deviceRect[4] = {0, 0, DefaultDeviceMax, DefaultDeviceMax};
    HRGN savedClipRegion;
    int32_t clipSelected;
    int32_t clipBox[4];   // left, top, right, bottom of the clip rectangle selected
    int32_t clipAdjust[2];
    int16_t largestDeviceExtent;

    PatternTableEntry* patterns;
    int32_t patternCount;
    LineTypeTableEntry* lineTypes;
    int32_t lineTypeCount;

    int32_t colourWindowOpen;
    int32_t histogramFull;
    int32_t paletteMode;

    // Picture-level entries.
    char* metafileDescription;
    int32_t vdcType;
    CharsetDesignation charsets[CharsetListCapacity];
    int32_t charsetCount;
    int32_t transparentIndicator;
    uint8_t transparentColour[3];   // red, green, blue
    float pictureFrame[4];          // left, top, right, bottom
    uint16_t unitsPerInch;
    float metricFactor;
    float deviceUnitSize;

    // Cell array image between its first and its last call.
    BITMAPINFOHEADER* cellImage;
    size_t cellImageBytes;
    // The last colour image's memory, kept for the next array until the
    // workstation's tables are freed: fresh memory costs a page fault for
    // every 4 KB a picture of many tiles fills.
    BITMAPINFOHEADER* cellImageSpare;
    size_t cellImageSpareBytes;
    BITMAPINFOHEADER* cellMask;
    int32_t cellNx;
    int32_t cellNy;
    int32_t cellStride;
    int32_t cellRow;        // image rows begun
    int32_t cellColumn;     // cells written into the open row
    int32_t cellTransparent;
    int32_t cellRefused;    // the image could not be made; calls are refused
    int32_t cellTransposed; // rows run along y: stored as the image's columns
    DevicePoint cellCorners[3];
};

extern GslDriverState GslState;
// The import's recording DC; every entry draws into it.
extern HDC GslMetafileDc;
// Largest cell image accepted, each of colour and mask.
constexpr int64_t CellImageByteLimit = 32 * 1024 * 1024;

// Start of every translation and of every import (see the import driver).
void ResetDriverTranslationState();
void ResetDriverImportState(int32_t paletteMode);

// ---- Entries -------------------------------------------------------------------

GslWorkstation* GSLnewWs(int* status);
GslWorkstation* GSLinitWs(GslWorkstation* ws, int* status);
OutputDriverTable* GSLfillDriverTable(void* user, int32_t unread, OutputDriverTable** table, int* status);
int GSLopenWs(GslWorkstation* ws, int32_t a, int32_t b, int32_t c, int* status);
int GSLfreeWsTables(GslWorkstation* ws, int* status);
int GSLdeleteWs(GslWorkstation* ws, int* status);

const char* GSLerrMsg(void* user, int32_t code, int* status);
int GSLerror(void* user, int code);
int GSLclearStatus(void* user, int* status);
int GSLsetWsMode(void* user, int32_t modeByte, intptr_t value, int* status);
int GSLsetWsFlags(void* user, const void* second, int32_t unread, const uint32_t* flagWord, int* status);
int GSLbackgroundColour(void* user, int zero, const float* reals, int* status);
int GSLcolourTable(void* user, int index, int one, const float* reals, int* status);
int GSLlineTypeDef(void* user, int32_t lineType, float cycleLength, int32_t count, const int32_t* elements,
                   int* status);
int GSLpatternTable(void* user, int32_t patternIndex, int32_t nx, int32_t ny, const float* colours,
                    int32_t unread, int* status);
int GSLcountColour(void* user, int unread, const float* reals, int* status);
int GSLsetVdcWindow(void* user, float x1, float y1, float x2, float y2, int* status);
int GSLclipRect(void* user, float x1, float y1, float x2, float y2, int* status);
int GSLbackground(void* user, int one, int32_t colourIndex, const float* components, float x1, float y1, float x2,
                  float y2, int drawFlag, int zero, int* status);

int GSLpolyline(void* user, const LineAttributeRecord* line, int32_t count, const DevicePoint* points, int* status);
int GSLpolygon(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int32_t count,
               const DevicePoint* points, int* status);
int GSLpolygonSet(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int32_t count,
                  const DevicePoint* points, const int32_t* flags, int* status);
int GSLrectangle(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                 const DevicePoint* corners, int* status);
int GSLcircle(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, const DevicePoint* centre,
              float radius, int* status);
// corners: P, Q, R; band: the cells of this call (unread); flags: first, last.
int GSLcellArray(void* user, const DevicePoint* corners, const DevicePoint* band, int32_t nx, int32_t ny,
                 int32_t rows, const float* cells, int32_t cellFloats, int32_t precision, int32_t axisAligned,
                 const uint8_t* flags, int* status);

int GSLinqWorkstation(void* user, int one, WorkstationDescription* record, int* status);
int GSLinqLineWidths(void* user, int one, WidthRange* record, int* status);
int GSLinqEdgeWidths(void* user, int one, FlaggedRange* record, int* status);
int GSLinqFillCaps(void* user, int one, FillCapabilities* record, int* status);
int GSLinqFeatureFlags(void* user, int one, FeatureRecord* record, int* status);
int GSLinqDeviceExtent(void* user, float* rectangle, int* status);
int GSLinqCapabilityFlags(void* user, int one, int32_t* word, int* status);

int GSLcountError(void* user, int code, int cls, int id, int length, int counter);
int GSLpollAbort(void* user);
int GSLreadAbort(void* user, int32_t fileSize, int32_t filePosition);
int GSLfindPattern(int32_t patternIndex, uint8_t* destination, int32_t size);

int GSLbracket(void* user, int first, int phase, int second, int kind, int* status);
// Producer quirks.
struct ProducerColourRecord;
int GSLinqProducerDefaults(void* user, int one, ProducerColourRecord* record, int* status);
void ProducerDefaultTables(ProducerColourRecord* record);
int32_t ProducerFontIndex(int32_t cgmFont);
int GSLproducerMarkerType(void* user, int32_t* type, int* status);
int GSLdelimiter(void* user, int code, const char* name, int* status);
int GSLmetafileDescriptor(void* user, int id, const intptr_t* values, int count, int* status);
int GSLtransparentCellColour(void* user, int32_t indicator, const float* colour, int32_t index, int* status);
int GSLvdcExtent(void* user, int scalingMode, float metricFactor, float* extent, int* status);
// The three entries in no slot.
int GSLunusedEntry1(void* user, int* status);
int GSLunusedEntry2(void* user, int* status);
int GSLunusedEntry3(void* user, int* status);

// Tile entries (slots 31, 64, 65): arrays whose rows run along x are taken;
// bitonal tiles arrive as bitmaps.
struct TileArrayDescriptor;
struct BitonalTileRecord;
int GSLtileArray(void* user, const TileArrayDescriptor* array, int* status);
int GSLbitonalTile(void* user, const BitonalTileRecord* tile, int* status);
int GSLbitonalTileData(void* user, int stage, int32_t bitCount, const uint8_t* bytes, int* status);

// Text of a TransparentCellComment (no terminating zero counted); its length.
int FormatTransparentCellComment(char* buffer, int size, int32_t indicator, int red, int green, int blue);
// A GDI comment of the given bytes in the metafile DC.
void WriteGdiComment(const char* bytes, int length);
