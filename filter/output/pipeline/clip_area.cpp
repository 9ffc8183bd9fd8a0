// Effective clip area from CLIP RECTANGLE, CLIP INDICATOR, the VDC extent
// and the inherited clip polygon, handed to the driver only when it changed.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/trace.h"

namespace {

constexpr int32_t ClipInheritanceIntersection = 1;

OutputState& state() { return *currentOutputState(); }

// Cross product of o to a and o to b: its sign tells on which side of the line through o and a the
// point b lies, and zero means on the line. With o (0,0), a (1,0) and b (0,1) it is 1. Computed in
// double so that float differences keep their precision.
double cross(DevicePoint o, DevicePoint a, DevicePoint b)
{
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Orientation of a convex polygon: +1 or -1; 0 when it is degenerate or
// not convex (the intersection below needs a convex clip).
int convexOrientation(const ClipPolygonPoint* clip, int32_t m)
{
    // Takes the turn at each corner and wants the same sign everywhere. Zero turns, from collinear
    // or repeated points, are skipped, so if every turn is zero the result is 0. The square (0,0),
    // (1,0), (1,1), (0,1) turns by 1 at each corner and gives +1.
    int sign = 0;
    for (int32_t i = 0; i < m; ++i) {
        const DevicePoint o{clip[i].x, clip[i].y};
        const DevicePoint a{clip[(i + 1) % m].x, clip[(i + 1) % m].y};
        const DevicePoint b{clip[(i + 2) % m].x, clip[(i + 2) % m].y};
        const double c = cross(o, a, b);
        if (c > 0 ? sign < 0 : c < 0 ? sign > 0 : false)
            return 0;
        if (c > 0)
            sign = 1;
        else if (c < 0)
            sign = -1;
    }
    return sign;
}

// Clips the area (n points) by the convex inherited polygon (Sutherland and
// Hodgman). 0 with *out (owned) and *outCount, possibly 0 points; -68.
int intersectPolygons(const DevicePoint* area, int32_t n, const ClipPolygonPoint* clip, int32_t m,
                      DevicePoint** out, int32_t* outCount)
{
    *out = nullptr;
    *outCount = 0;
    // A clip with fewer than three points is treated like a degenerate one: the function returns 0
    // with *out still null.
    const int orientation = m >= 3 ? convexOrientation(clip, m) : 0;
    if (orientation == 0)
        return 0;
    // Each clip edge adds at most one vertex.
    const size_t capacity = size_t(n) + size_t(m) + 1;
    // Two buffers are needed because each clip edge reads one polygon and writes another, and they
    // change places after the edge.
    DevicePoint* current = static_cast<DevicePoint*>(kqr_calloc(capacity, sizeof(DevicePoint)));
    DevicePoint* next = static_cast<DevicePoint*>(kqr_calloc(capacity, sizeof(DevicePoint)));
    if (!current || !next) {
        kqr_free(current);
        kqr_free(next);
        return ErrOutOfMemory;
    }
    std::memcpy(current, area, size_t(n) * sizeof(DevicePoint));
    int32_t count = n;
    for (int32_t e = 0; e < m && count > 0; ++e) {
        const DevicePoint a{clip[e].x, clip[e].y};
        const DevicePoint b{clip[(e + 1) % m].x, clip[(e + 1) % m].y};
        // Multiplying by the orientation makes the test the same for both winding directions.
        // Points exactly on the edge count as inside, so a polygon that shares an edge with the
        // clip keeps it.
        auto inside = [&](DevicePoint p) { return cross(a, b, p) * orientation >= 0.0; };
        int32_t produced = 0;
        for (int32_t i = 0; i < count; ++i) {
            const DevicePoint p = current[i];
            const DevicePoint q = current[(i + 1) % count];
            const bool pin = inside(p);
            const bool qin = inside(q);
            if (pin)
                next[produced++] = p;
            if (pin != qin) {
                // One of p and q is strictly outside and the other is not, so cp and cq differ and
                // the division is defined. t is the fraction of the way from p to q where the
                // cross product reaches zero: cp = 3 and cq = -1 give t = 0.75.
                const double cp = cross(a, b, p);
                const double cq = cross(a, b, q);
                const double t = cp / (cp - cq);
                next[produced++] = {float(p.x + t * (double(q.x) - p.x)), float(p.y + t * (double(q.y) - p.y))};
            }
        }
        std::swap(current, next);
        count = produced;
    }
    // After the last swap the result is in current, so next is the spare buffer.
    kqr_free(next);
    if (count < 3) {
        kqr_free(current);
        return 0;
    }
    *out = current;
    *outCount = count;
    return 0;
}

// The bounding box, running the same way as the device extent.
void clipPolygonBounds(const DevicePoint* p, int32_t n, float* box)
{
    // Needs at least one point, since p[0] is read before the loop.
    float x1 = p[0].x, x2 = p[0].x, y1 = p[0].y, y2 = p[0].y;
    for (int32_t i = 1; i < n; ++i) {
        x1 = std::min(x1, p[i].x);
        x2 = std::max(x2, p[i].x);
        y1 = std::min(y1, p[i].y);
        y2 = std::max(y2, p[i].y);
    }
    const OutputState& os = state();
    // On a reversed axis the larger coordinate goes first, so box[0] may be greater than box[2].
    // Code that reads the box must not take it as minimum and maximum.
    if (os.deviceXReversed)
        std::swap(x1, x2);
    if (os.deviceYReversed)
        std::swap(y1, y2);
    box[0] = x1;
    box[1] = y1;
    box[2] = x2;
    box[3] = y2;
}

void sendRectangle(const DevicePoint* area, int32_t n, int32_t indicator, int force)
{
    OutputState& os = state();
    OutputLayerState& L = *os.outputLayer;
    float box[4];
    clipPolygonBounds(area, n, box);
    // The bytes are compared, so even the smallest change of a coordinate sends the rectangle
    // again. The stored box only counts once clipSent is set.
    if (!force && L.clipSent && indicator == L.lastClipIndicator && std::memcmp(box, L.lastClipBox, sizeof box) == 0)
        return;
    std::memcpy(L.lastClipBox, box, sizeof box);
    L.lastClipIndicator = indicator;
    L.clipSent = 1;
    if (auto call = driverEntry<Slot_clipRectangle>(os.driver))
        call(os.driverUser, box[0], box[1], box[2], box[3], &os.driverStatus);
}

void sendPolygon(const DevicePoint* area, int32_t n, int32_t indicator, int force)
{
    OutputState& os = state();
    OutputLayerState& L = *os.outputLayer;
    // The count is compared before the points, which keeps memcmp within the stored copy.
    if (!force && L.clipSent && indicator == L.lastClipIndicator && n == L.lastClipPolygonCount &&
        L.lastClipPolygon && std::memcmp(area, L.lastClipPolygon, size_t(n) * sizeof(DevicePoint)) == 0)
        return;
    L.lastClipIndicator = indicator;
    L.clipSent = 1;
    // The entry is called without a null test: outClipArea comes here only when the driver has it.
    driverEntry<Slot_clipPolygon>(os.driver)(os.driverUser, n, area, &os.driverStatus);
    // Without room for the copy the next area is sent again.
    DevicePoint* copy = static_cast<DevicePoint*>(kqr_calloc(size_t(n), sizeof(DevicePoint)));
    kqr_free(L.lastClipPolygon);
    L.lastClipPolygon = copy;
    L.lastClipPolygonCount = copy ? n : 0;
    if (copy)
        std::memcpy(copy, area, size_t(n) * sizeof(DevicePoint));
}
}

// Works out the area in three steps: the clip rectangle limited to the VDC extent, its mapping to
// device points, and the intersection with the inherited polygon. With force the inherited polygon
// is first replaced by the extent's corners, and the area is sent even if unchanged.
void outClipArea(int force)
{
    OutputState& os = state();
    AttributeBlock& b = *currentAttrBlock();
    if (force) {
        VdcPoint corners[4];
        rectCorners(b.vdcExtent[0], b.vdcExtent[1], corners);
        DevicePoint device[4];
        vdcToDevPoints(4, corners, device);
        auto* polygon = static_cast<ClipPolygonPoint*>(kqr_calloc(4, sizeof(ClipPolygonPoint)));
        if (!polygon) {
            vrnTrace("out of memory in outClipArea()");
            return;
        }
        for (int k = 0; k < 4; ++k)
            polygon[k] = {device[k].x, device[k].y};
        // The old polygon is freed only once the new one is filled, so running out of memory above
        // leaves the old one in place.
        kqr_free(b.clipPolygon);
        b.clipPolygon = polygon;
        b.clipPolygonCount = 4;
    }
    // Until a rectangle is given, the stored one follows the extent.
    if (!b.clipRectangleGiven) {
        b.clipRectangle[0] = b.vdcExtent[0];
        b.clipRectangle[1] = b.vdcExtent[1];
    }
    const bool hasRectangle = hasDriverEntry<Slot_clipRectangle>(os.driver);
    const bool hasPolygon = hasDriverEntry<Slot_clipPolygon>(os.driver);
    if (!hasRectangle && !hasPolygon)
        return;

    const float ex1 = float(vdcValue(b.vdcExtent[0].x)), ey1 = float(vdcValue(b.vdcExtent[0].y));
    const float ex2 = float(vdcValue(b.vdcExtent[1].x)), ey2 = float(vdcValue(b.vdcExtent[1].y));
    VdcPoint lower, upper;
    if (b.clipIndicator && b.clipRectangleGiven) {
        const float cx1 = float(vdcValue(b.clipRectangle[0].x)), cy1 = float(vdcValue(b.clipRectangle[0].y));
        const float cx2 = float(vdcValue(b.clipRectangle[1].x)), cy2 = float(vdcValue(b.clipRectangle[1].y));
        // Corners may come in either order, so each side is sorted before the overlap is taken. A
        // clip from x 80 to 20 and an extent from 0 to 50 give lx = 20 and ux = 50.
        float lx = std::max(std::min(cx1, cx2), std::min(ex1, ex2));
        float ly = std::max(std::min(cy1, cy2), std::min(ey1, ey2));
        float ux = std::min(std::max(cx1, cx2), std::max(ex1, ex2));
        float uy = std::min(std::max(cy1, cy2), std::max(ey1, ey2));
        // A clip rectangle outside the extent leaves an empty area, not the
        // gap between the two.
        ux = std::max(ux, lx);
        // With a clip from y 60 to 80 and an extent from 0 to 50, ly is 60 and uy 50; uy is raised
        // to 60 and the height becomes zero.
        uy = std::max(uy, ly);
        makeRealVdcPoint(lx, ly, &lower);
        makeRealVdcPoint(ux, uy, &upper);
    } else {
        lower = b.vdcExtent[0];
        upper = b.vdcExtent[1];
    }
    VdcPoint corners[4];
    rectCorners(lower, upper, corners);
    DevicePoint rectangle[4];
    vdcToClipPoints(4, corners, rectangle);

    const DevicePoint* area = rectangle;
    int32_t count = 4;
    DevicePoint* intersection = nullptr;
    if (b.clipInheritance == ClipInheritanceIntersection && b.clipPolygon && b.clipPolygonCount > 0) {
        int32_t n = 0;
        const int error = intersectPolygons(rectangle, 4, b.clipPolygon, b.clipPolygonCount, &intersection, &n);
        // An error is traced and not passed on; the area stays the rectangle.
        if (error != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "error '%ld' from intersectPolygons()", long(error));
            vrnTrace(text);
        }
        if (intersection && n > 0) {
            area = intersection;
            count = n;
        }
    }
    const int32_t indicator = b.clipIndicator;
    // The polygon entry is preferred because it takes the exact outline, while the rectangle entry
    // gets its bounding box.
    if (hasPolygon)
        sendPolygon(area, count, indicator, force);
    else
        sendRectangle(area, count, indicator, force);
    // area may point into intersection, so this has to wait until the area has been sent and
    // copied.
    kqr_free(intersection);
}
