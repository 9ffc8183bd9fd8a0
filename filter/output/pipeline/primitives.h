// Output layer primitives and clipping: device points from the element
// handlers go to the driver's primitive entries with the effective
// attribute records; refused or missing entries are drawn from simpler ones.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"

// Edge flag of a vertex: the edge that leaves it. 2 and 3 end a sub-polygon.
enum EdgeFlag : int32_t {
    EdgeInvisible = 0,
    EdgeVisible = 1,
    EdgeCloseInvisible = 2,
    EdgeCloseVisible = 3,
};

// Front option 16.
enum DriverOverrideBit : uint32_t {
    OverrideOpenCurves = 1,     // no disjointPolyline, polymarker, polybezier entries
    OverrideFilledShapes = 2,   // no polygonSet entry, no tile arrays
    OverrideSegments = 4,
    OverrideFigures = 8,        // collect figures; no curves to the driver inside one
};

// Fill modes of outPolygon.
enum PolygonFillMode : int {
    FillModeEdgesOnly = 0,   // a driver entry drew the interior
    FillModeFill = 1,
    FillModeSimulated = 2,
};

// Results: see each function. status receives the driver's status word; a
// nonzero status stops the running chunk loop and is passed back.
int outPolyline(const DevicePoint* points, int32_t count, int* status, int collect);
int outDisjointPolyline(const DevicePoint* points, int32_t count, int* status, int collect);
int outPolymarker(const DevicePoint* points, int32_t count, int* status);
// 0 driver drew it, 2 simulated, a decomposition error, or -68.
int outPolygon(const DevicePoint* points, int32_t count, int* status, int fillMode, int collect);
// Always 0. Sets bit value 2 in the flag of the last vertex it keeps.
int outPolygonSet(int32_t count, const DevicePoint* points, int32_t* edgeFlags, int* status);
// continuity 2 continuous; chunkFlags[0] first chunk, [1] last chunk.
// Returns the number of points not yet drawn.
int outPolybezier(int continuity, const DevicePoint* points, int32_t count, const uint8_t* chunkFlags, int* status);
// A degenerate primitive as one dot; returns the status word.
int outPoint(const VdcPoint& point, int attributeFlag);
int outDot(DevicePoint point, int* status);
void outClipArea(int force);
void outClipModes();
bool outInteriorVisible();
void outPrimitiveBracket(int phase, int* status);
void outEdges(const DevicePoint* points, int32_t count, const int32_t* flags, int close, int* status);
// The background over the VDC extent through the driver's entry; with
// draw, when the driver answers 1 or has no entry, also a filled rectangle
// of the background colour.
void drawBackground(int draw, int* status);

// Fallbacks.
int outDisjointAsPairs(const DevicePoint* points, int32_t count, int* status);
int outMarkersFromShapes(const DevicePoint* points, int32_t count, int* status);
int outPolygonByDecomposition(const DevicePoint* points, int32_t count, int* status);

// The instance's point buffer with room for maxPointsPerCall + 1 device
// points, regrown when the option changed since it was made; null when out
// of memory. Element handlers convert at most maxPointsPerCall points into it.
DevicePoint* outPointBuffer();

// The clip rectangle entry is ClipRectangleEntry (vdc_mapping.h).

// Neighbouring parts of the picture output that this layer calls. They are
// registered here (null = not available) so the layer links and is tested
// without them; what the layer does without each is noted.
using DecompositionSink = int (*)(void* user, int32_t count, const DevicePoint* points, int* status);
struct OutputLayerServices {
    // Closed-figure collector, stages 0..3; without it collect is ignored.
    // figureDisjoint in the layer state tells stage 2 of a disjoint batch.
    int (*figure)(int stage, const DevicePoint* points, int32_t count, int* status);
    // Dashes of line types above 1 after the driver refused; without it
    // nothing more is drawn.
    int (*lineTypeSimulate)(void* user, const DevicePoint* points, int32_t count, const LineAttributeRecord* line);
    // Dashes of a private (negative) line type; without it nothing more.
    int (*privateLineType)(void* user, LineAttributeRecord* line, int32_t count, const DevicePoint* points,
                           int* status);
    // Filling by simple polygons; without it a polygon is outlined instead.
    int (*decomposePolygonSet)(void* user, int32_t count, const DevicePoint* points, const int32_t* flags,
                               int32_t limit, float tolerance, DecompositionSink sink);
    // Bezier curves as polylines; without it the curves are not drawn.
    int (*polybezierTessellated)(int continuity, int32_t count, const DevicePoint* points, int* status);
    // A dot as a small filled circle; without it a two-point polyline.
    int (*dotCircle)(DevicePoint centre);
    // Region of a dot while application-structure capture is on.
    void (*apsDotRegion)(DevicePoint centre);
    // Font library: availability and lookup of a name (row >= 0 when known).
    int (*fontLibraryAvailable)();
    int (*findFont)(const char* name);
    // Closed-figure collector for CONNECTING EDGE: the edge flag of the last
    // collected point (none while the figure is empty), and the snapshot of
    // the edges collected so far with their edge attributes.
    int32_t* (*figureLastEdgeFlag)();
    void (*figureEdgeSnapshot)();
    // Drops what an unfinished figure holds (the instance ends).
    void (*figureRelease)();
};
OutputLayerServices* outputLayerServices();
