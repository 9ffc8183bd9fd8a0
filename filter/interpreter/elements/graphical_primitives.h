// Class 4: graphical primitive elements. The readers take the parameters
// through the ReaderTable and drive staged implementations, which convert
// VDC to device points and hand the primitive to the output layer, to a
// driver entry or to the text layer.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"
#include "output/raster/tiles.h"

// The class-4 handler.
void rsxgpr(int* result);

// Readers of the primitives other parts decode (CELL ARRAY, the closed
// shapes and curves) register here. An element without a reader is passed
// over as not executed.
using PrimitiveReader = void (*)(int* result);
void registerPrimitiveReader(int code, PrimitiveReader reader);

// Stages of the point-list, GDP, symbol and tile implementations:
// PrimitiveStage (records/cgm_values.h).

// Point lists: 0, -68 or the nonzero driver status word.
int miiline(int stage, int n, const VdcPoint* points);
int miidjline(int stage, int n, const VdcPoint* points);
int miimarker(int stage, int n, const VdcPoint* points);
int miipolygon(int stage, int n, const VdcPoint* points);
// Stage 1 adds one point with the flag of the edge that leaves it.
int miipgset(int stage, const VdcPoint* point, int32_t edgeFlag);

// GDP: mode -1 keeps the identifier given as n, 0 restarts the point list
// (n is not trusted for anything), 1 adds n points.
void miigdppts(int mode, int n, const VdcPoint* points);
void miigdp(int stage, int32_t length, const uint8_t* bytes);

// n at stage 0 is the symbol library index.
int miisymbol(int stage, int n, const VdcPoint* points);

// Output layer callback: each simple polygon of a decomposition or glyph.
int fillDecomposedPolygon(void* ignored, int32_t count, const DevicePoint* points, int* status);

// ---- Tiles -----------------------------------------------------------------

// The tile records and the open array's state: raster/tile_geometry.h,
// raster/tiles.h.

void miibitile(BitonalTileRecord* descriptor);
void miibitiledata(int stage, int32_t bitCount, const uint8_t* bytes);
void miitile(TileRecord* descriptor);
void miitiledata(int stage, int32_t bitCount, const uint8_t* bytes);

// ---- Region capture ----------------------------------------------------------

// Region reports of application-structure capture, one per primitive kind;
// a null entry reports nothing.
struct PrimitiveRegionReports {
    void (*polyline)(const DevicePoint* points, int32_t count);
    void (*disjointPolyline)(const DevicePoint* points, int32_t count);
    void (*polymarker)(const DevicePoint* points, int32_t count);
    void (*polygon)(const DevicePoint* points, int32_t count);
    void (*polygonSet)(int32_t count, const DevicePoint* points, const int32_t* flags);
    void (*text)(DevicePoint position, int32_t final, const char* text, int32_t length);
    void (*restrictedText)(DevicePoint position, int32_t final);
    void (*appendText)();
};
PrimitiveRegionReports* primitiveRegionReports();
