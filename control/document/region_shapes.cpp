/*
 * Checks the number of points for each kind before allocating a tracker, which the caller then
 * owns.
 */
#include "document/region_shapes.h"

CTracker* MakeRegionShape(int kind, const std::vector<PointF>& points, const int32_t* edgeFlags)
{
    const int count = static_cast<int>(points.size());
    switch (kind) {
    case 1: {
        if (count == 0)
            return nullptr;
        // A single point serves as both corners, giving a rectangle without extent; points after
        // the second are ignored.
        PointF corners[2] = {points[0], count >= 2 ? points[1] : points[0]};
        return new CTrackerRect(2, corners);
    }
    case 2: return count == 2 || count == 3 ? new CTrackerEllipse(count, points.data()) : nullptr;
    case 3: return count > 0 ? new CTrackerPolygon(count, points.data()) : nullptr;
    case 5: return count > 0 ? new CTrackerPolyline(count, points.data()) : nullptr;
    case 6:
        if (count == 0 || !edgeFlags)
            return nullptr;
        return new CTrackerPolygonSet(count, points.data(), edgeFlags);
    default: return nullptr;
    }
}
