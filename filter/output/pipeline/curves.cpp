/*
 * Turns circular, elliptical, hyperbolic and parabolic arcs, Bezier curves and B-splines into
 * point lists for outPolyline, or outPolygon when a circular or elliptical arc is closed. The
 * number of points is fixed or follows the curve's size within bounds, so memory stays limited.
 * Coordinates are computed in double and narrowed to device floats at the end. While a closed
 * figure is being collected, the points carry a flag that sends them to the figure. Collinear
 * three-point arcs become lines, rays or a point, and round dots use the driver's circle or a
 * short thick stroke.
 */
#include "output/pipeline/curves.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/device_description.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double InverseTwoPi = 0.15915494309644432;
// Elliptical arcs get no more than this many points per full turn, so a
// huge ellipse cannot ask for unbounded memory.
constexpr double EllipsePointsPerTurnCap = 8192.0;
constexpr int BSplineSamples = 200;
constexpr int HyperbolaPoints = 12;
constexpr int ParabolaPairs = 40;

OutputState& state() { return *currentOutputState(); }
OutputLayerState& layer() { return *state().outputLayer; }

// Narrowing that is defined for every double.
float narrow(double d)
{
    // Halfway between the largest float and 2 to the power 128: from here on, rounding to nearest
    // gives infinity, so infinity is returned without a cast.
    constexpr double roundsToInfinity = 0x1.ffffffp+127;
    if (d != d)
        return d;   // NaN stays NaN
    if (d >= roundsToInfinity)
        return HUGE_VALF;
    if (d <= -roundsToInfinity)
        return -HUGE_VALF;
    return static_cast<float>(d);
}

bool finite(DevicePoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Inside a closed figure that the layer collects, points go to the figure.
int figureFlag()
{
    // Without a context the flag is 0. Inside a figure it is 1 if the device has no figure support
    // of its own or if the override bit takes figures away from the driver.
    const InterpreterContext* c = currentContext();
    const OutputState& os = state();
    return c && c->minorState == MinorFigure && (os.device.figureSupport[0] == 0 || (os.driverOverrideBits & OverrideFigures))
               ? 1
               : 0;
}

// Device units per nominal workstation unit: the device length of the VDC
// extent's x side over the workstation width. Measured along the mapped
// axis, so a quarter-turn rotation does not make it zero.
double nominalUnit()
{
    OutputState& os = state();
    const AttributeBlock* b = currentAttrBlock();
    if (!b)
        return 1.0;
    const double span = vdcValue(b->vdcExtent[1].x) - vdcValue(b->vdcExtent[0].x);
    const DeviceMatrix& m = os.mainMatrix;
    // hypot gives the length of the mapped x unit vector. For a quarter turn with xx = 0 and yx =
    // 2, a span of 100 is 200 device units, and a workstation width of 50 makes the unit 4.
    const double device = std::fabs(span) * std::hypot(double(m.xx), double(m.yx));
    const double width = os.device.workstation.width;
    const double unit = device / width;
    // A zero extent, a zero width or a value that is not finite falls back to 1, so callers can
    // divide by the result.
    return std::isfinite(unit) && unit > 0 ? unit : 1.0;
}

// Truncation of a nonnegative count, with a ceiling that also takes NaN.
int countAtMost(double value, int ceiling)
{
    // Written as a negation because comparisons with NaN are false. Values too large for int are
    // also caught here, before the cast.
    if (!(value < double(ceiling)))
        return ceiling;
    return value < 0 ? 0 : int(value);
}

DevicePoint* allocPoints(size_t n) { return static_cast<DevicePoint*>(kqr_calloc(n, sizeof(DevicePoint))); }

// Draws an arc's points: open arcs as a polyline, closed ones as a polygon.
void drawArcPoints(const DevicePoint* points, int32_t count, int closure, int* status, int fillMode)
{
    const int collect = figureFlag();
    outPrimitiveBracket(BracketBegin, status);
    if (closure == ClosureOpen)
        outPolyline(points, count, status, collect);
    else
        outPolygon(points, count, status, fillMode, collect);
    // The end bracket is sent after a failure too, so that it matches the begin. Its status then
    // goes to local, which keeps the first error in *status.
    int local = 0;
    outPrimitiveBracket(BracketEnd, *status != 0 ? &local : status);
}

// Line attributes of a degenerate closed shape; false: nothing to draw.
bool degenerateLineAttributes()
{
    // A visible edge decides how the shape is drawn; otherwise the fill's attributes are used,
    // unless the interior is empty.
    outEdgeAttributes();
    outFillAttributes();
    if (layer().edge.visibility) {
        outEdgeLineAttributes();
        return true;
    }
    if (layer().fill.interiorStyle == InteriorEmpty)
        return false;
    outFillLineAttributes();
    return true;
}

// Coordinate bound of the VDC: rays of collinear 3-point arcs end there.
double vdcBound(const VdcPoint* points)
{
    const InterpreterContext* c = currentContext();
    const OutputState& os = state();
    const int32_t type = c ? c->element.vdcType : os.vdcType;
    // Type 0 takes the largest signed value of the integer precision: 16 bits give 32767.
    if (type == 0) {
        int p = c ? c->element.precision.vdcIntegerPrecision : 16;
        // A precision no reader set up: the binary default.
        if (p < 8 || p > 32)
            p = 16;
        return std::ldexp(1.0, p - 1) - 1.0;
    }
    if (c) {
        const double lo = std::fabs(double(c->declaredReal.minimum));
        const double hi = std::fabs(double(c->declaredReal.maximum));
        // The smaller magnitude is used so that rays in both directions stay within the declared
        // range. If it is zero, as for 0 to 1000, the larger one is taken.
        const double smaller = lo < hi ? lo : hi;
        if (smaller > 0 && std::isfinite(smaller))
            return smaller;
        const double larger = lo < hi ? hi : lo;
        if (larger > 0 && std::isfinite(larger))
            return larger;
    }
    // No declared range: twice the largest coordinate of the extent and the
    // points, so the rays leave the picture.
    double most = 1.0;
    const AttributeBlock* b = currentAttrBlock();
    for (int i = 0; b && i < 2; ++i) {
        most = std::fmax(most, std::fabs(vdcValue(b->vdcExtent[i].x)));
        most = std::fmax(most, std::fabs(vdcValue(b->vdcExtent[i].y)));
    }
    // All three points are read here, so the caller must pass three whatever the geometry case.
    for (int i = 0; i < 3; ++i) {
        most = std::fmax(most, std::fabs(vdcValue(points[i].x)));
        most = std::fmax(most, std::fabs(vdcValue(points[i].y)));
    }
    const double bound = 2.0 * most;
    return std::isfinite(bound) && bound < double(FLT_MAX) ? bound : double(FLT_MAX);
}

double signOf(double v) { return v < 0 ? -1.0 : 1.0; }

// End of the ray from s in direction (dx, dy) at the bound b.
void rayEnd(double sx, double sy, double dx, double dy, double b, double* ex, double* ey)
{
    // A zero direction gives a ray of no length, ending where it starts.
    if (dx == 0 && dy == 0) {
        *ex = sx;
        *ey = sy;
    } else if (dx == 0) {
        *ex = sx;
        *ey = b * signOf(dy);
    } else if (dy == 0) {
        *ex = b * signOf(dx);
        *ey = sy;
    } else {
        // Walks in steps of a hundredth of the x distance to the bound, with y following the
        // slope, and stops before a step would reach the bound on either axis. From (0,0) in
        // direction (1,2) with bound 100 the steps are 1 and 2, and the ray ends at (49,98).
        const double stepX = 0.01 * std::fabs(sx - b * signOf(dx)) * signOf(dx);
        const double stepY = std::fabs(stepX) * std::fabs(dy / dx) * signOf(dy);
        double x = sx;
        double y = sy;
        for (int i = 0; i < 100; ++i) {
            const double nx = x + stepX;
            const double ny = y + stepY;
            // The negated test also stops on NaN.
            if (!(std::fabs(nx) < b && std::fabs(ny) < b))
                break;
            x = nx;
            y = ny;
        }
        *ex = x;
        *ey = y;
    }
}

void realPoint(double x, double y, VdcPoint* p) { makeRealVdcPoint(narrow(x), narrow(y), p); }

// Root of r^2 - 2(g + 1) r + (g - 1)^2 near (1 - sqrt g)^2 by Newton's method.
double parabolaRoot(double g)
{
    // The roots are (1 - sqrt g)^2 and (1 + sqrt g)^2, with the parabola's lowest point between
    // them at g + 1. Starting at 0.5, to the left of that point for g above 0, leads to the
    // smaller root. For g = 0.25 the values run 0.5, 0.208, 0.249 towards 0.25.
    double r = 0.5;
    int converged = 0;
    // 8 converged steps in a row end it; the cap keeps a bad g from looping.
    for (int i = 0; i < 200 && converged < 8; ++i) {
        const double f = r * r - 2.0 * (g + 1.0) * r + (g - 1.0) * (g - 1.0);
        const double d = 2.0 * r - 2.0 * (g + 1.0);
        // The slope is zero at r = g + 1, where the step could not be divided out.
        if (d == 0 || !std::isfinite(d))
            break;
        const double step = f / d;
        r -= step;
        if (std::fabs(step) <= 1e-8)
            ++converged;
        else
            converged = 0;
    }
    return r;
}

// Counts the calls of kqr_atanh with a magnitude above 1; exactly 1 or -1 is not counted.
int atanhDomainErrors;

// Hyperbola parameter of the branch point in direction v; false when the
// direction is parallel to the conjugate axis or outside the asymptotes.
bool hyperbolaParameter(DevicePoint v, double ax, double ay, double bx, double by, double* tau)
{
    // Writing v as p times the transverse plus q times the conjugate vector, g comes out as -q/p.
    // A branch point has the ratio sinh/cosh = tanh(tau), hence tau = atanh(-g). With axes (1,0)
    // and (0,1), v = (2,1) gives g = -0.5 and tau about 0.549. A direction and its opposite give
    // the same tau.
    const double crossB = double(v.x) * by - double(v.y) * bx;
    if (crossB == 0)
        return false;
    const double g = (double(v.x) * ay - double(v.y) * ax) / crossB;
    // At 1 or beyond, the direction lies on or outside an asymptote and meets no branch point; NaN
    // is refused as well.
    if (!(std::fabs(g) < 1.0))
        return false;
    *tau = kqr_atanh(-g);
    return true;
}

// The largest span L in [order, count] (1-based) with knot[L] <= t.
int32_t knotSpan(const BSplineRecord& s, double t)
{
    int32_t lo = s.order;
    int32_t hi = s.count;
    // A t before the first usable knot takes the first span, so the index never falls below the
    // order.
    if (!(double(s.knots[lo - 1]) <= t))
        return lo;
    while (lo < hi) {
        // Rounding the middle up makes lo = mid advance even when hi is lo + 1; rounding down
        // would loop forever. With order 4, count 6 and knots 0,0,0,0,1,2,3,3,3,3, t = 1.5 gives
        // span 5, and the end t = 3 gives span 6, the last one.
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (double(s.knots[mid - 1]) <= t)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The order is bounded by the fixed array in bsplineEval, and count >= order keeps its window of
// control points inside the array. The caller must supply at least count + order - 1 knots, as far
// as the evaluation reads.
bool splineUsable(const BSplineRecord& s)
{
    return s.order >= 1 && s.order <= BSplineMaxOrder && s.count >= s.order && s.points && s.knots &&
           std::isfinite(s.start) && std::isfinite(s.end) && std::isfinite(s.end - s.start);
}

}  // namespace

int outCircularArc(DevicePoint centre, float radius, DevicePoint start, float sweep, int closure, int* status,
                   int fillMode)
{
    // Refused input returns -1 and leaves *status alone, while lack of memory returns -1 and sets
    // it.
    if (!finite(centre) || !finite(start) || !std::isfinite(radius) || !std::isfinite(sweep))
        return -1;
    // More than one turn draws the circle once.
    double size = std::fabs(double(sweep));
    if (size > double(FullTurn))
        size = double(FullTurn);
    const double signedSweep = sweep < 0 ? -size : size;
    // start is a direction from the centre, not a position; the zero vector counts as angle 0.
    const double a0 = (start.x == 0 && start.y == 0) ? 0.0 : std::atan2(double(start.y), double(start.x));
    const double f = size * InverseTwoPi;
    // The arc gets about one segment per nominal unit of its length, at most 360 and at least
    // about 16 per turn, and never fewer than 3. For a quarter turn with unit 1, radius 100 wants
    // 157 segments and is held to 90, while radius 10 gets 16.
    const int perDegree = int(f * 360.0 + 0.5);
    int c = countAtMost(size * std::fabs(double(radius)) / nominalUnit() + 0.5, perDegree);
    const int perTurn = int(f * 16.0 + 0.5);
    if (c < perTurn)
        c = perTurn;
    if (c < 3)
        c = 3;
    // c segments have c + 1 points; a pie adds the centre as its last corner.
    const int32_t n = c + 1 + (closure == ClosurePie ? 1 : 0);
    DevicePoint* points = allocPoints(size_t(n));
    if (!points) {
        *status = ErrOutOfMemory;
        return -1;
    }
    for (int i = 0; i <= c; ++i) {
        const double a = a0 + double(i) * signedSweep / double(c);
        points[i] = {narrow(double(centre.x) + double(radius) * std::cos(a)),
                     narrow(double(centre.y) + double(radius) * std::sin(a))};
    }
    if (closure == ClosurePie)
        points[c + 1] = centre;
    drawArcPoints(points, n, closure, status, fillMode);
    kqr_free(points);
    return 0;
}

int outEllipticalArc(DevicePoint centre, const DevicePoint* conjugate, DevicePoint start, DevicePoint end, float sweep,
                     int closure, int* status, int fillMode)
{
    if (!conjugate || !finite(centre) || !finite(conjugate[0]) || !finite(conjugate[1]) || !finite(start) ||
        !finite(end) || !std::isfinite(sweep))
        return -1;
    double size = std::fabs(double(sweep));
    if (size > double(FullTurn))
        size = double(FullTurn);
    const DevicePoint& d1 = conjugate[0];
    const DevicePoint& d2 = conjugate[1];
    // Sum of the x and y distances of both conjugate end points from the centre, a cheap measure
    // of size that stands in for the arc length. A full circle of radius 100 with unit 1 has
    // extent 200 and gets 315 points.
    const double extent = std::fabs(double(d1.y) - centre.y) + std::fabs(double(d1.x) - centre.x) +
                          std::fabs(double(d2.x) - centre.x) + std::fabs(double(d2.y) - centre.y);
    const double f = size * InverseTwoPi;
    const int cap = int(f * EllipsePointsPerTurnCap + 0.5);
    int n = countAtMost(extent * size * 0.25 / nominalUnit() + 0.5, cap) + 1;
    const int perTurn = int(f * 32.0 + 0.5);
    if (n < perTurn)
        n = perTurn;
    // An arc too short for three points is refused here, before anything is allocated or drawn.
    if (n < 3)
        return -1;
    // Unlike in outCircularArc, n counts points and not segments, so the pie's centre goes to
    // index n.
    const int32_t total = n + (closure == ClosurePie ? 1 : 0);
    DevicePoint* points = allocPoints(size_t(total));
    if (!points) {
        *status = ErrOutOfMemory;
        return -1;
    }
    float value = 0.0f;
    ellipArcPoints(centre, d1, d2, start, end, n, points, &value);
    if (closure == ClosurePie)
        points[n] = centre;
    drawArcPoints(points, total, closure, status, fillMode);
    kqr_free(points);
    return 0;
}

// Draws a disc as wide as the line, in the line's colour. The driver's circle is tried first; a
// missing entry, a device without solid fill or a nonzero result leads to the stroked circle
// below.
int outDotCircle(DevicePoint centre)
{
    OutputState& os = state();
    OutputLayerState& L = layer();
    int local = 0;
    outLineAttributes();
    const float width = L.line.widthDevice;
    auto circle = outputDriverEntry<Slot_circle>();
    if (circle && os.device.fill.flags[FillSolid]) {
        outFillAttributes();
        outEdgeAttributes();
        FillAttributeRecord& fill = L.fill;
        // Bits are set only for attributes that differ.
        if (fill.colourIndex != L.line.colourIndex || std::memcmp(fill.colour, L.line.colour, sizeof fill.colour)) {
            fill.colourIndex = L.line.colourIndex;
            std::memcpy(fill.colour, L.line.colour, sizeof fill.colour);
            fill.changeBits |= FillBitColour;
        }
        if (fill.interiorStyle != InteriorSolid) {
            fill.interiorStyle = InteriorSolid;
            fill.changeBits |= FillBitStyle;
        }
        outSendFillAttributes();
        if (L.edge.visibility != 0) {
            L.edge.visibility = 0;
            L.edge.changeBits |= EdgeBitVisibility;
        }
        outSendEdgeAttributes();
        // The next area primitive sends its own fill and edge again.
        os.attributeChangeBits |= ChangeFill | ChangeEdge;
        if (circle(os.driverUser, &L.edge, &L.fill, &centre, width / 2.0f, &local) == 0)
            return 0;
    }
    // A stroke of half the width around radius w/4 covers the disc of w/2.
    LineAttributeRecord& line = L.line;
    // With a width of 8 the stroke is 4 wide around radius 2 and reaches from the centre out to 4.
    // Both widths are halved together and put back afterwards, as outCircularArc draws with the
    // layer's line record.
    const float savedDevice = line.widthDevice;
    const float savedRelative = line.widthRelative;
    line.widthDevice = savedDevice / 2.0f;
    line.widthRelative = savedRelative / 2.0f;
    line.changeBits |= LineBitWidth;
    outSendLineAttributes();
    outCircularArc(centre, width / 4.0f, {1.0f, 0.0f}, FullTurn, ClosureOpen, &local, FillModeFill);
    line.widthDevice = savedDevice;
    line.widthRelative = savedRelative;
    line.changeBits |= LineBitWidth;
    outSendLineAttributes();
    return 0;
}

// Draws the arcs whose three points do not make a circle, by the case the caller determined: the
// chord from first to third point, a single point, or two rays. Other cases draw nothing. Closed
// shapes take edge or fill attributes in place of the line's.
int outArc3Point(const VdcPoint* points, int geometryCase, int closure)
{
    if (!points)
        return 0;
    OutputState& os = state();
    int* status = &os.driverStatus;
    if (closure == ClosureOpen)
        outLineAttributes();
    else if (!degenerateLineAttributes())
        return 0;
    const int collect = figureFlag();
    int local = 0;
    switch (geometryCase) {
    case 1:
    case 4: {
        const VdcPoint ends[2] = {points[0], points[2]};
        DevicePoint line[2];
        vdcToDevPoints(2, ends, line);
        outPrimitiveBracket(BracketBegin, status);
        outPolyline(line, 2, status, collect);
        outPrimitiveBracket(BracketEnd, *status != 0 ? &local : status);
        return 0;
    }
    case 3:
        outPoint(points[0], 0);
        return 0;
    case 5: {
        // Each ray starts at an end point and runs away from the other one, so the stretch between
        // the two points stays open.
        const double b = vdcBound(points);
        const double sx = vdcValue(points[0].x), sy = vdcValue(points[0].y);
        const double ex = vdcValue(points[2].x), ey = vdcValue(points[2].y);
        VdcPoint rays[4];
        double x, y;
        rays[0] = points[0];
        rayEnd(sx, sy, sx - ex, sy - ey, b, &x, &y);
        realPoint(x, y, &rays[1]);
        rays[2] = points[2];
        rayEnd(ex, ey, ex - sx, ey - sy, b, &x, &y);
        realPoint(x, y, &rays[3]);
        DevicePoint device[4];
        vdcToDevPoints(4, rays, device);
        outPrimitiveBracket(BracketBegin, status);
        outPolyline(device, 2, status, collect);
        // The second ray is skipped when the first one failed, but the bracket is still closed.
        if (*status == 0)
            outPolyline(device + 2, 2, status, collect);
        outPrimitiveBracket(BracketEnd, *status != 0 ? &local : status);
        return 0;
    }
    default:
        return 0;
    }
}

// Returns the number of points written, from 5 to 33, so out must have room for 33.
int tessellateBezier(const DevicePoint* p, DevicePoint* out)
{
    const float unitSize = state().device.workstation.unitSize[0];
    const double u = unitSize > 0 ? double(unitSize) : 1.0;
    const double length = std::hypot(double(p[3].x) - p[0].x, double(p[3].y) - p[0].y);
    // Two segments per unit of chord length, held between 4 and 32. With a unit size of 1, a chord
    // of 6 gives 12 segments and 13 points.
    const double wanted = 2.0 * u * length;
    int s = 4;
    if (wanted >= 32.0)
        s = 32;
    else if (wanted > 4.0)
        s = int(wanted);
    double a1[2], a2[2], a3[2];
    const double x[4] = {p[0].x, p[1].x, p[2].x, p[3].x};
    const double y[4] = {p[0].y, p[1].y, p[2].y, p[3].y};
    // Coefficients of the curve as a cubic in t, x0 + a1 t + a2 t^2 + a3 t^3, evaluated below from
    // the inside out.
    a1[0] = 3.0 * (x[1] - x[0]);
    a1[1] = 3.0 * (y[1] - y[0]);
    a2[0] = 3.0 * (x[0] - 2.0 * x[1] + x[2]);
    a2[1] = 3.0 * (y[0] - 2.0 * y[1] + y[2]);
    a3[0] = x[3] - x[0] + 3.0 * (x[1] - x[2]);
    a3[1] = y[3] - y[0] + 3.0 * (y[1] - y[2]);
    out[0] = p[0];
    for (int i = 1; i < s; ++i) {
        const double t = double(i) / double(s);
        out[i] = {narrow(x[0] + t * (a1[0] + t * (a2[0] + t * a3[0]))),
                  narrow(y[0] + t * (a1[1] + t * (a2[1] + t * a3[1])))};
    }
    // The end is copied and not computed, so a following curve that starts there joins without a
    // rounding gap.
    out[s] = p[3];
    return s + 1;
}

int outPolybezierTessellated(int continuity, int32_t count, const DevicePoint* points, int* status)
{
    if (!points || count < 4)
        return 0;
    // With continuity 2 each curve starts at the last point of the one before, so 7 points make
    // two curves, at 0 and 3. Otherwise each curve has four points of its own. Points left over at
    // the end are not drawn. The 64-bit index cannot overflow near the largest count.
    const int64_t step = continuity == 2 ? 3 : 4;
    const int collect = figureFlag();
    DevicePoint curve[BezierMaxPoints];
    for (int64_t at = 0; at < int64_t(count) - 3; at += step) {
        const int n = tessellateBezier(points + at, curve);
        outPolyline(curve, n, status, collect);
        if (*status != 0)
            break;
    }
    return 0;
}

double kqr_atanh(double x)
{
    // Returning x itself keeps the sign of a negative zero.
    if (x == 0.0)
        return x;
    const double z = std::fabs(x);
    if (z >= 1.0) {
        if (x == 1.0)
            return DBL_MAX;
        if (x == -1.0)
            return -DBL_MAX;
        ++atanhDomainErrors;
        return 0.0;
    }
    // The next term of the series is x^3/3, here a relative difference below 4e-15.
    if (z < 1.0e-7)
        return x;
    if (z < 0.5) {
        // A rational approximation in x squared, which avoids the loss of digits the logarithm has
        // near zero. As x goes to 0, p/q goes to 1/3, the series' own factor.
        const double w = x * x;
        const double p = (((-0.8540743319296693 * w + 12.042686138407237) * w - 46.12528841987327) * w +
                          65.45667286765443) * w -
                         30.909253937986694;
        const double q = ((((w - 19.563884937691167) * w + 108.93809214714027) * w - 249.8394013258936) * w +
                          252.00667569134455) * w -
                         92.72776181396011;
        return x + x * w * (p / q);
    }
    return 0.5 * std::log((1.0 + x) / (1.0 - x));
}

int outHyperbolicArc(const HyperbolicArcRecord& arc)
{
    const double ax = double(arc.transverse.x) - arc.centre.x, ay = double(arc.transverse.y) - arc.centre.y;
    const double bx = double(arc.conjugate.x) - arc.centre.x, by = double(arc.conjugate.y) - arc.centre.y;
    double tauStart = 0, tauEnd = 0;
    if (!hyperbolaParameter(arc.start, ax, ay, bx, by, &tauStart) ||
        !hyperbolaParameter(arc.end, ax, ay, bx, by, &tauEnd))
        return -1;
    // The factor is 1/11, since 12 points span 11 equal steps of the parameter.
    const double step = (tauEnd - tauStart) * 0.09090909090909091;
    DevicePoint points[HyperbolaPoints];
    for (int i = 0; i < HyperbolaPoints; ++i) {
        const double tau = tauStart + double(i) * step;
        const double ch = std::cosh(tau), sh = std::sinh(tau);
        points[i] = {narrow(arc.centre.x + ax * ch + bx * sh), narrow(arc.centre.y + ay * ch + by * sh)};
    }
    outPolyline(points, HyperbolaPoints, &state().driverStatus, figureFlag());
    return 0;
}

int outParabolicArc(const ParabolicArcRecord& arc)
{
    const double tx = arc.tangentIntersection.x, ty = arc.tangentIntersection.y;
    // Both ends are taken relative to the tangents' intersection, so a curve point is that
    // intersection plus u times the start vector plus v times the end vector, with sqrt u + sqrt v
    // = 1.
    const double sx = double(arc.start.x) - tx, sy = double(arc.start.y) - ty;
    const double ex = double(arc.end.x) - tx, ey = double(arc.end.y) - ty;
    double g[ParabolaPairs], h[ParabolaPairs];
    for (int j = 0; j < ParabolaPairs; ++j) {
        // The step is 1.5/79, so g falls from 1 to about 0.259, just past the middle of the curve,
        // while h rises from 0 to about 0.241.
        g[j] = 1.0 - double(j) * 0.0189873417721519;
        h[j] = parabolaRoot(g[j]);
    }
    DevicePoint points[2 * ParabolaPairs];
    for (int k = 0; k < 2 * ParabolaPairs; ++k) {
        const bool first = k < ParabolaPairs;
        // The second half uses the same pairs backwards with u and v exchanged, as the curve is
        // symmetrical in them. Point 0 has u = 1, v = 0, the start; point 79 has u = 0, v = 1, the
        // end.
        const int j = first ? k : 2 * ParabolaPairs - 1 - k;
        const double u = first ? g[j] : h[j];
        const double v = first ? h[j] : g[j];
        points[k] = {narrow(tx + u * sx + v * ex), narrow(ty + u * sy + v * ey)};
    }
    outPolyline(points, 2 * ParabolaPairs, &state().driverStatus, figureFlag());
    return 0;
}

bool bsplineEval(const BSplineRecord& s, float t, int32_t* left, DevicePoint* point)
{
    if (!splineUsable(s) || !point)
        return false;
    const int32_t k = s.order;
    const int32_t span = knotSpan(s, double(t));
    if (left)
        *left = span;
    double d[BSplineMaxOrder][3];
    for (int32_t j = 0; j < k; ++j) {
        // The k control points ending at the span are the ones that shape the curve at t. Their x
        // and y must already carry the weight w, which is divided out at the end.
        const HomogeneousPoint& p = s.points[span - k + j];
        d[j][0] = p.x;
        d[j][1] = p.y;
        d[j][2] = p.w;
    }
    // de Boor's triangle; a zero knot interval leaves the point as it is.
    for (int32_t r = 1; r < k; ++r) {
        // j runs downwards because d[j - 1] must still hold the value of the previous round when
        // d[j] is computed from it.
        for (int32_t j = k - 1; j >= r; --j) {
            const int32_t i = span - k + 1 + j;   // 1-based control point of d[j]
            const double lower = s.knots[i - 1];
            const double denominator = double(s.knots[i + k - r - 1]) - lower;
            const double alpha = denominator != 0 ? (double(t) - lower) / denominator : 0.0;
            for (int c = 0; c < 3; ++c)
                d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
        }
    }
    const double* v = d[k - 1];
    // A weight too close to zero is replaced by 1e-7, which puts the point far away without a
    // division by zero.
    if (std::fabs(v[2]) > 1e-7)
        *point = {narrow(v[0] / v[2]), narrow(v[1] / v[2])};
    else
        *point = {narrow(v[0] * 1e7), narrow(v[1] * 1e7)};
    return true;
}

int outBSpline(const BSplineRecord& spline)
{
    if (!splineUsable(spline))
        return -1;
    DevicePoint points[BSplineSamples];
    // The step is 1/199, so the 200 samples include both the start and the end of the range.
    const float step = 0.0050251256f;
    const float range = spline.end - spline.start;
    int32_t left = 0;
    for (int j = 0; j < BSplineSamples; ++j) {
        const float t = spline.start + float(j) * range * step;
        bsplineEval(spline, t, &left, &points[j]);
    }
    outPolyline(points, BSplineSamples, &state().driverStatus, figureFlag());
    return 0;
}

void installCurveServices()
{
    // The layer reaches these two through its service table, so this has to run before either
    // entry is used.
    OutputLayerServices* s = outputLayerServices();
    s->polybezierTessellated = outPolybezierTessellated;
    s->dotCircle = outDotCircle;
}
