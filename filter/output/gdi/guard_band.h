// Device points of the metafile driver, cut to a guard band around what can
// be seen: far coordinates (a point at 1e30) would otherwise reach the
// recording as lines of 2^31 units, which a player's rasteriser strokes for
// minutes. The band lies so far outside the clip rectangle that no pen drawn
// there, nor a cap or join of one, reaches it: what is visible is unchanged.
// Points inside the band are rounded exactly as before, so a drawing that
// stays within it records the same points.
#pragma once
#include <windows.h>

#include <cstdint>

#include "interpreter/mapping/vdc_mapping.h"

struct GuardBand {
    double left, top, right, bottom;   // left <= right, top <= bottom
};

// The band around the clip rectangle selected (the device rectangle before
// any), for a pen of the given width (device units; none below 0).
GuardBand CurrentGuardBand(float penWidth);

bool InsideGuardBand(const GuardBand& band, const DevicePoint* points, int32_t count);

// A polyline cut to the band: its runs, each of at least two points, one
// after the other in *outPoints, their lengths in *outCounts. 0, or 1 when
// out of memory. The outputs are kqr_free'd by the caller.
int GuardPolyline(const GuardBand& band, const DevicePoint* points, int32_t count, POINT** outPoints,
                  INT** outCounts, int32_t* outRuns);

// A polygon cut to the band (its area inside the band is kept, for either
// fill rule; the cut runs along the band). Null when out of memory; *outCount
// 0 when nothing of it is inside. Free with kqr_free.
POINT* GuardPolygon(const GuardBand& band, const DevicePoint* points, int32_t count, int32_t* outCount);

// Draws a polyline into the metafile DC through the band, as one Polyline
// per run. 0, or 1 when out of memory.
int GuardedPolyline(const DevicePoint* points, int32_t count, float penWidth);
