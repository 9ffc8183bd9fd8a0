// A polygon set (sub-polygons ended by the edge flags 2 and 3, even-odd
// rule) cut into simple polygons for drivers that cannot fill sets: a
// horizontal sweep cuts the area into trapezoids between consecutive event
// heights; trapezoids that sit on each other join into one polygon until
// the piece limit is reached.
#pragma once
#include <cstdint>

#include "interpreter/mapping/vdc_mapping.h"

using PolygonPieceSink = int (*)(void* user, int32_t count, const DevicePoint* points, int* status);

// Pieces have at most max(limit, 5) points, the closing point included.
// Returns 0; -68 out of memory; 1 when the set is too complex to be cut
// within a bounded time (nothing is drawn, the caller outlines it); or the
// last nonzero status the sink wrote (the output stops there). The tolerance
// is the distance under which heights and points count as equal.
int decomposePolygonSet(void* user, int32_t count, const DevicePoint* points, const int32_t* edgeFlags,
                        int32_t limit, float tolerance, PolygonPieceSink sink);

void installDecompositionService();
