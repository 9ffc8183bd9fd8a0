// Region shapes of a hotspot made from points in normalised picture
// coordinates.
#pragma once

#include "document/rect_f.h"
#include "document/tracker.h"

#include <cstdint>
#include <vector>

// 1 rectangle (one point: a point hotspot), 2 ellipse (two points: centre and
// radii, or three: centre and the ends of two conjugate diameters), 3
// polygon, 5 polyline, 6 polygon set (with one edge flag per point). Null
// for another kind or too few points.
CTracker* MakeRegionShape(int kind, const std::vector<PointF>& points, const int32_t* edgeFlags = nullptr);
