/*
 * Turns the geometry of a drawn primitive into points and a clipped bounding box, and hands them
 * to the driver's region entry for that shape together with the current structure's id. Arcs and
 * Bezier segments are sampled here and reported as polylines or polygons, while a full ellipse is
 * sampled for its box alone. Reports pass through prepare, which turns them down while no
 * structure is open. Attributes go out as pointers into the layer's live records, so code that
 * needs other attributes changes those records around the call and puts them back.
 */
#include "output/structures/aps_regions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interpreter/records/attribute_block.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/curves.h"
#include "output/pipeline/primitives.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

OutputState& out() { return *currentOutputState(); }
OutputLayerState& layer() { return *out().outputLayer; }

const ApsCounted* currentId()
{
    const ApsNode* node = out().apsCurrent;
    return node ? &node->id : nullptr;
}

struct Box {
    float v[4];   // x1, y1, x2, y2
};

// Reads points[0] at once, so count must be at least 1; prepare checks that first.
Box boundsOf(const DevicePoint* points, int32_t count)
{
    Box b{{points[0].x, points[0].y, points[0].x, points[0].y}};
    for (int32_t i = 1; i < count; ++i) {
        b.v[0] = std::min(b.v[0], points[i].x);
        b.v[1] = std::min(b.v[1], points[i].y);
        b.v[2] = std::max(b.v[2], points[i].x);
        b.v[3] = std::max(b.v[3], points[i].y);
    }
    return b;
}

// The bounding box to report, or false. A degenerate box (a horizontal or
// vertical line) inside the clip rectangle keeps its region; only a box
// outside the clip is dropped.
bool prepare(const DevicePoint* points, int32_t count, Box* box)
{
    if (!points || count <= 0 || !out().apsCurrent)
        return false;
    *box = boundsOf(points, count);
    // A single point, or points that all coincide, give no region. A line from (0,5) to (10,5)
    // still has width 10 and goes on.
    if (box->v[2] - box->v[0] == 0.0f && box->v[3] - box->v[1] == 0.0f)
        return false;
    const AttributeBlock* b = out().currentBlock;
    if (b && b->clipIndicator && b->clipRectangleGiven) {
        const float* c = out().deviceClipRectangle;
        // Sorting each axis lets the clip rectangle be given from either pair of opposite corners.
        const float cx1 = std::min(c[0], c[2]), cx2 = std::max(c[0], c[2]);
        const float cy1 = std::min(c[1], c[3]), cy2 = std::max(c[1], c[3]);
        Box clipped{{std::max(box->v[0], cx1), std::max(box->v[1], cy1), std::min(box->v[2], cx2),
                     std::min(box->v[3], cy2)}};
        // The comparison is strict, so a box that only touches the clip edge stays: x from 0 to 10
        // against a clip from 10 to 20 leaves 10 to 10.
        if (clipped.v[0] > clipped.v[2] || clipped.v[1] > clipped.v[3])
            return false;
        *box = clipped;
    }
    return true;
}

// Open lines inside a closed figure are reported by the figure itself.
bool insideFigure()
{
    const OutputState& os = out();
    if (!os.outputLayer->figureOpen)
        return false;
    // The driver counts as handling figures only if it has the entry and the override bit is
    // clear; open lines in a figure are then reported on their own as well.
    const bool driverFigures =
        hasDriverEntry<Slot_inquireFigureSupport>(os.driver) && !(os.driverOverrideBits & OverrideFigures);
    return !driverFigures;
}

void polylineRegion(const DevicePoint* points, int32_t count)
{
    Box box;
    auto call = outputDriverEntry<Slot_apsPolylineRegion>();
    if (!call || insideFigure() || !prepare(points, count, &box))
        return;
    // Only the box was clipped; the points go out as they came in.
    call(out().driverUser, &layer().line, points, count, box.v, currentId());
}

void polygonRegion(const DevicePoint* points, int32_t count)
{
    Box box;
    auto call = outputDriverEntry<Slot_apsPolygonRegion>();
    if (!call || !prepare(points, count, &box))
        return;
    call(out().driverUser, &layer().edge, &layer().fill, points, count, box.v, currentId());
}

// Matches the callback that decomposePolygonSet expects, so each piece becomes a polygon region of
// its own under the same structure id.
int polygonPieceRegion(void*, int32_t count, const DevicePoint* points, int*)
{
    polygonRegion(points, count);
    return 0;
}

void circleRegion(DevicePoint centre, float radius)
{
    auto call = outputDriverEntry<Slot_apsCircleRegion>();
    if (!call)
        return;
    // Two opposite corners of the enclosing square are enough for the box. With radius 0 they
    // coincide and prepare drops the circle.
    const DevicePoint corners[2] = {{centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius}};
    Box box;
    if (!prepare(corners, 2, &box))
        return;
    call(out().driverUser, &layer().edge, &layer().fill, &centre, radius, box.v, currentId());
}

// Device units per unit of the largest device x coordinate.
float deviceStep()
{
    const OutputState& os = out();
    const float m = float(os.device.workstation.maxX);
    // A width of 500 with a largest coordinate of 1000 gives 0.5.
    return m > 0.0f ? std::fabs(os.device.workstation.width) / m : 1.0f;
}

// Points of an elliptical arc from parameter a0 over sweep in n steps.
std::vector<DevicePoint> ellipsePoints(DevicePoint c, const DevicePoint* conjugate, double a0, double sweep)
{
    const double ax = conjugate[0].x - c.x, ay = conjugate[0].y - c.y;
    const double bx = conjugate[1].x - c.x, by = conjugate[1].y - c.y;
    const double s = std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by);
    const double a = std::fabs(sweep);
    // The point count grows with the ellipse's size and the sweep. A full circle of radius 100 at
    // step 1 has s = 200, so 200 * 6.283 / 4 rounds to 314, and one more makes 315, within the
    // bounds of 32 and 360 for a whole turn.
    double n = std::trunc(s * a / 4.0 / deviceStep() + 0.5) + 1.0;
    n = std::min(n, std::trunc(a / (2 * Pi) * 360.0 + 0.5));
    n = std::max(n, std::trunc(a / (2 * Pi) * 32.0 + 0.5));
    std::vector<DevicePoint> points;
    // Very short arcs end here: a sweep of 2 degrees is capped at 2 points and yields an empty
    // list, which the callers take as nothing to report. The negated test also catches a count
    // that is not a number.
    if (!(n >= 3) || n > 100000)
        return points;
    const int count = int(n);
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 puts the last point exactly at a0 + sweep, so a full ellipse
        // repeats its first point at the end.
        const double t = a0 + sweep * i / (count - 1);
        points.push_back({float(c.x + std::cos(t) * ax + std::sin(t) * bx), float(c.y + std::cos(t) * ay + std::sin(t) * by)});
    }
    return points;
}

}  // namespace

void outApsPolylineRegion(const DevicePoint* points, int32_t count) { polylineRegion(points, count); }

void outApsDisjointPolylineRegion(const DevicePoint* points, int32_t count)
{
    // Points are taken in pairs, and an odd last one is left out: five points give two lines.
    for (int32_t i = 0; i + 1 < count; i += 2)
        polylineRegion(points + i, 2);
}

void outApsPolymarkerRegion(const DevicePoint* points, int32_t count)
{
    const MarkerAttributeRecord& m = layer().marker;
    if (m.markerType == 1)
        return;
    for (int32_t i = 0; i < count; ++i)
        circleRegion(points[i], m.sizeDevice / 2.0f);
}

void outApsPolygonRegion(const DevicePoint* points, int32_t count) { polygonRegion(points, count); }

void outApsPolygonSetRegion(int32_t count, const DevicePoint* points, const int32_t* flags)
{
    Box box;
    // A driver with this entry never gets the decomposed pieces, even when the set is turned down
    // here.
    if (auto call = outputDriverEntry<Slot_apsPolygonSetRegion>()) {
        if (count >= 3 && flags && prepare(points, count, &box))
            call(out().driverUser, &layer().edge, &layer().fill, count, points, flags, box.v, currentId());
        return;
    }
    // A driver without set regions gets the set's area as simple polygons:
    // solid and without edges, since the pieces' cuts are no edges of the
    // set.
    auto decompose = outputLayerServices()->decomposePolygonSet;
    if (!decompose || !outputDriverEntry<Slot_apsPolygonRegion>() || count < 3 || !points || !out().apsCurrent)
        return;
    FillAttributeRecord& fill = layer().fill;
    EdgeAttributeRecord& edge = layer().edge;
    // polygonRegion passes pointers to these same records, so the driver sees the temporary values
    // for each piece. They may be restored only after decompose has returned.
    const int32_t style = fill.interiorStyle;
    const uint8_t visibility = edge.visibility;
    fill.interiorStyle = InteriorSolid;
    edge.visibility = 0;
    // Pieces as large as the driver draws polygons.
    const int32_t limit = std::min(std::max(out().maxPointsPerCall, 2) - 1, out().maxPointsPerPolygon);
    // With 500 points per call and 1000 per polygon the limit is 499.
    decompose(nullptr, count, points, flags, limit, GeometryTolerance, polygonPieceRegion);
    fill.interiorStyle = style;
    edge.visibility = visibility;
}

void outApsRectangleRegion(int32_t count, const DevicePoint* corners)
{
    Box box;
    auto call = outputDriverEntry<Slot_apsRectangleRegion>();
    if (!call || count != 2 || !prepare(corners, 2, &box))
        return;
    call(out().driverUser, &layer().edge, &layer().fill, corners, box.v, currentId());
}

void outApsCircleRegion(DevicePoint centre, float radius) { circleRegion(centre, radius); }

void outApsEllipseRegion(DevicePoint centre, const DevicePoint* conjugate)
{
    auto call = outputDriverEntry<Slot_apsEllipseRegion>();
    if (!call)
        return;
    // A tilted ellipse reaches its extremes away from the conjugate end points, so the box is
    // measured on a sampled outline and approximates the exact one.
    const std::vector<DevicePoint> points = ellipsePoints(centre, conjugate, 0.0, 2 * Pi);
    Box box;
    if (points.empty() || !prepare(points.data(), int32_t(points.size()), &box))
        return;
    call(out().driverUser, &layer().edge, &layer().fill, &centre, conjugate, box.v, currentId());
}

void outApsEllipticalArcRegion(DevicePoint centre, const DevicePoint* conjugate, const DevicePoint* vectors,
                               float sweep, int closure)
{
    // The start vector's parameter in the frame of the conjugate diameters.
    const double ax = conjugate[0].x - centre.x, ay = conjugate[0].y - centre.y;
    const double bx = conjugate[1].x - centre.x, by = conjugate[1].y - centre.y;
    const double det = ax * by - ay * bx;
    // Parallel or zero conjugate radii span no area, and the division below would have no result.
    if (det == 0.0)
        return;
    // Solves start vector = s * a + t * b by Cramer's rule. With a = (2,0), b = (0,1) and the
    // vector (2,1), det is 2 and s and t are both 1, so the arc starts at parameter 45 degrees.
    // Only vectors[0] is read; the end follows from sweep.
    const double s = (vectors[0].x * by - vectors[0].y * bx) / det;
    const double t = (ax * vectors[0].y - ay * vectors[0].x) / det;
    std::vector<DevicePoint> points = ellipsePoints(centre, conjugate, std::atan2(t, s), sweep);
    if (points.empty())
        return;
    // The centre gives a pie its two straight sides. Other closed arcs need no extra point, since
    // a polygon joins its last point to its first.
    if (closure == ClosurePie)
        points.push_back(centre);
    if (closure == ClosureOpen)
        polylineRegion(points.data(), int32_t(points.size()));
    else
        polygonRegion(points.data(), int32_t(points.size()));
}

void outApsCircularArcRegion(DevicePoint centre, DevicePoint start, float radius, float sweep, int closure)
{
    const double span = std::fabs(sweep);
    // About one step per device unit of arc length, held between 16 and 360 steps a turn and never
    // below 3. A quarter turn of radius 100 at step 1 asks for 157 steps and is capped at 90,
    // which gives 91 points.
    double n = std::trunc(span * radius / deviceStep() + 0.5);
    n = std::min(n, std::trunc(span / (2 * Pi) * 360.0 + 0.5));
    n = std::max(n, std::trunc(span / (2 * Pi) * 16.0 + 0.5));
    n = std::max(n, 3.0);
    if (!(n <= 100000))
        return;
    // start is a vector from the centre, not a position; a zero vector has no direction and counts
    // as angle 0.
    const double a0 = start.x == 0.0f && start.y == 0.0f ? 0.0 : std::atan2(start.y, start.x);
    std::vector<DevicePoint> points;
    const int count = int(n);
    for (int i = 0; i <= count; ++i) {
        const double a = a0 + sweep * double(i) / count;
        points.push_back({float(centre.x + radius * std::cos(a)), float(centre.y + radius * std::sin(a))});
    }
    if (closure == ClosurePie)
        points.push_back(centre);
    if (closure == ClosureOpen)
        polylineRegion(points.data(), int32_t(points.size()));
    else
        polygonRegion(points.data(), int32_t(points.size()));
}

void outApsPolybezierRegion(int continuity, int32_t count, const DevicePoint* points)
{
    // Each segment tessellated as a polyline region.
    const int32_t step = continuity == 2 ? 3 : 4;
    // With continuity 2 a segment starts on the last point of the one before, so seven points give
    // two segments; otherwise two segments take eight points. Leftover points are ignored.
    for (int32_t i = 0; i + 3 < count; i += step) {
        const DevicePoint* p = points + i;
        DevicePoint curve[33];
        for (int k = 0; k <= 32; ++k) {
            const float t = float(k) / 32.0f, u = 1.0f - t;
            curve[k] = {u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                        u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
        }
        polylineRegion(curve, 33);
    }
}

// The current line width serves as the dot's diameter.
void outApsDotRegion(DevicePoint centre)
{
    if (hasDriverEntry<Slot_apsCircleRegion>(out().driver))
        circleRegion(centre, layer().line.widthDevice / 2.0f);
}

void outApsCellArrayRegion(const DevicePoint* points, int32_t count, int axisAligned)
{
    // A solid interior with an invisible edge.
    const FillAttributeRecord fill = layer().fill;
    const EdgeAttributeRecord edge = layer().edge;
    layer().fill.interiorStyle = InteriorSolid;
    layer().edge.visibility = 0;
    // Two points without axis alignment, or any count other than 2 and 4, report nothing.
    if (axisAligned && count == 2)
        outApsRectangleRegion(2, points);
    else if (count == 4)
        polygonRegion(points, 4);
    layer().fill.interiorStyle = fill.interiorStyle;
    layer().edge.visibility = edge.visibility;
}

void outApsTextBoxRegion(DevicePoint position, float width, float height)
{
    const TextAttributeRecord& t = layer().text;
    float bx = t.baseX, by = t.baseY, ux = t.upX, uy = t.upY;
    const float bl = std::sqrt(bx * bx + by * by), ul = std::sqrt(ux * ux + uy * uy);
    // A zero vector has no direction, and scaling it to unit length would divide by zero.
    if (bl == 0.0f || ul == 0.0f)
        return;
    bx /= bl, by /= bl, ux /= ul, uy /= ul;
    float x = position.x, y = position.y;
    // Shifted from the alignment point to the box's lower left corner.
    const int32_t ha = t.horizontalAlignment, va = t.verticalAlignment;
    // h is the share of the width that lies before the alignment point. For a width of 100 along
    // (1,0) at x = 50, alignment 2 moves x back to 0.
    const float h = ha == 2 ? 0.5f : ha == 3 ? 1.0f : ha == 4 ? t.continuousHorizontal : 0.0f;
    x -= h * width * bx;
    y -= h * width * by;
    const float v = va == 1 || va == 2 ? 1.0f : va == 3 ? 0.5f : va == 6 ? t.continuousVertical : 0.0f;
    x -= v * height * ux;
    y -= v * height * uy;
    // The corners run around the box in order so that its outline does not cross itself. Base and
    // up vectors that are not perpendicular give a parallelogram.
    const DevicePoint corners[4] = {{x, y},
                                    {x + width * bx, y + width * by},
                                    {x + width * bx + height * ux, y + width * by + height * uy},
                                    {x + height * ux, y + height * uy}};
    polygonRegion(corners, 4);
}
