/*
 * Draws rectangles, circles, ellipses and their arcs, and handles the connecting edge. A reader
 * takes the parameters through the current reader table and calls one of the mii functions, which
 * settles the attributes, maps the geometry to device space, reports it to region capture and
 * offers it to the driver; the output layer then draws what the driver left over. Circles and
 * circular arcs switch to the elliptical functions when the mapping would distort them. The
 * functions share the current interpreter context and output state, so both must be in place
 * before a call, and registerShapeReaders must have run before the readers can be reached.
 */
#include "interpreter/elements/closed_shapes.h"

#include <cmath>

#include "interpreter/elements/curve_elements.h"
#include "output/pipeline/curves.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"

namespace {

InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }
OutputLayerState& layer() { return *out().outputLayer; }

bool suppressed() { return out().suppressElement != 0; }
bool capturing() { return out().apsCapture != 0; }
// Driver entries and output layer calls write their errors to this one word in the output state.
// After a driver call it is tested before the call's own result, so an error ends the shape.
int* status() { return &out().driverStatus; }
const ShapeRegionReports& regions() { return *shapeRegionReports(); }

// Fill mode of the interpreter's own drawing after a filled shape's entry
// answered; false when nothing is left to draw.
bool afterDriver(int result, int* fillMode)
{
    // A result of 0 leaves at most the edge to draw. Nothing is left when the edge is invisible or
    // the device's edge width flag is set; otherwise the output layer adds the edges alone.
    if (result == 0) {
        if (!layer().edge.visibility || out().device.edgeWidths.flag)
            return false;
        *fillMode = FillModeEdgesOnly;
        return true;
    }
    *fillMode = result == FillModeSimulated ? FillModeSimulated : FillModeFill;
    // Any nonzero result other than FillModeSimulated becomes a normal fill, so the output layer
    // then draws the whole shape.
    return true;
}

// A file's close type: 0 pie, anything else the chord.
int closureOf(int32_t closeType) { return closeType == 0 ? ClosurePie : ClosureChord; }

bool mirrored()
{
    const OutputState& os = out();
    // Two mirrorings cancel out: with both flags set the result is false and sweeps keep their
    // sign, with just one set they are negated.
    return (os.deviceMirrored != 0) != (os.vdcMirrored != 0);
}

// c + (dx, dy) in c's number type.
VdcPoint offsetPoint(const VdcPoint& c, VdcValue dx, VdcValue dy)
{
    VdcPoint p;
    // The last argument selects the operation: 0 adds, 1 subtracts, as negated uses it.
    vdcValueAddSub(c.x, dx, &p.x, 0);
    vdcValueAddSub(c.y, dy, &p.y, 0);
    return p;
}

VdcValue zeroLike(const VdcValue& v)
{
    VdcValue z;
    // The zero takes the kind of v, so sums and differences built with it don't mix integer and
    // real operands.
    if (v.kind == VdcInteger)
        makeIntVdcValue(0, &z);
    else
        makeRealVdcValue(0.0f, &z);
    return z;
}

VdcValue negated(VdcValue v)
{
    VdcValue r;
    // Computed as zero minus v in v's own kind: 5 becomes 0 - 5 = -5, and an integer stays an
    // integer.
    vdcValueAddSub(zeroLike(v), v, &r, 1);
    return r;
}

// The circle of centre c and radius r as an ellipse; clockwise puts the
// second conjugate point below the centre, so the arc runs clockwise.
EllipseRecord circleAsEllipse(const VdcPoint& c, VdcValue r, bool clockwise)
{
    EllipseRecord e;
    e.centre = c;
    e.conjugate[0] = offsetPoint(c, r, zeroLike(r));
    // With centre (10, 10) and radius 5 the first conjugate point is (15, 10); the second is (10,
    // 15), or (10, 5) when clockwise.
    e.conjugate[1] = offsetPoint(c, zeroLike(r), clockwise ? negated(r) : r);
    return e;
}

// p - c as a real vector.
VdcPoint vectorFrom(const VdcPoint& c, const VdcPoint& p)
{
    VdcPoint v;
    // The result is real even for integer points: centre (2, 3) and point (5, 7) give (3.0, 4.0).
    makeRealVdcPoint(float(vdcValue(p.x) - vdcValue(c.x)), float(vdcValue(p.y) - vdcValue(c.y)), &v);
    return v;
}

// Steps 3.5 to 3.7 shared by every circular arc.
int drawCircularArc(DevicePoint centre, float radius, DevicePoint start, float sweep, bool closed, int32_t closeType,
                    int collect)
{
    OutputState& os = out();
    OutputLayerState& L = layer();
    const int closure = closed ? closureOf(closeType) : ClosureOpen;
    // Capture is told before the driver is asked, so the region is reported even when the driver
    // draws the whole arc itself.
    if (capturing() && regions().circularArc)
        regions().circularArc(centre, start, radius, sweep, closure);
    int fillMode = FillModeFill;
    if (!closed) {
        if (auto call = shapeDriverEntry<Slot_circularArc>(OverrideOpenCurves, 0, collect)) {
            // An open arc has no interior, so a result of 0 finishes it. Any other result without
            // an error falls through to the output layer.
            const int r = call(os.driverUser, &L.line, &centre, &start, radius, sweep, ClosureOpen, status());
            if (*status() != 0 || r == 0)
                return *status();
        }
    } else if (auto call = shapeDriverEntry<Slot_circularArcClose>(OverrideFilledShapes, 1, collect)) {
        const int r = call(os.driverUser, &L.edge, &L.fill, &centre, radius, &start, sweep, closure, status());
        // This early return can't skip the sub-path call further down, because a driver entry is
        // handed out only when no figure is being collected. An error stays in the status word
        // while the function returns 0.
        if (*status() != 0 || !afterDriver(r, &fillMode))
            return 0;
    }
    outCircularArc(centre, radius, start, sweep, closure, status(), fillMode);
    if (closed) {
        if (collect)
            shapeCloseSubPath();
        return 0;
    }
    return *status();
}

// Finds the circle through the three points, then the signed sweep from the first to the last, and
// hands both to drawCircularArc or, on a distorting mapping, to the elliptical arc functions.
int arcThreePoint(const VdcPoint* p, bool closed, int32_t closeType)
{
    if (suppressed() || !p)
        return 0;
    const int collect = shapeCollecting();
    if (closed) {
        if (collect)
            shapeCloseSubPath();
        outEdgeAttributes();
        outFillAttributes();
    } else {
        outLineAttributes();
    }
    VdcPoint centre;
    VdcValue radius;
    const int geometry = arc3ptCentre(p[0], p[1], p[2], &centre, &radius);
    // Results 0 and 2 go on with the centre and radius just computed. Any other result passes the
    // original points and the result itself to outArc3Point and ends the element.
    if (geometry != 0 && geometry != 2) {
        outArc3Point(p, geometry, closed ? closureOf(closeType) : ClosureOpen);
        if (closed && collect)
            shapeCloseSubPath();
        return 0;
    }
    float sweep = 0.0f;
    arc3ptSweep(centre, p[0], p[1], p[2], &sweep);
    if (mappingAnisotropic()) {
        // A clockwise arc needs a clockwise conjugate frame: the elliptical
        // arc always runs from the first conjugate point towards the second.
        const EllipseRecord e = circleAsEllipse(centre, radius, sweep < 0);
        // The elliptical functions expect start and end as vectors from the centre, not as points,
        // so the centre is subtracted here.
        const VdcPoint vectors[2] = {vectorFrom(centre, p[0]), vectorFrom(centre, p[2])};
        return closed ? miiellarcc(e, vectors, closeType) : miiellarc(e, vectors);
    }
    // The sweep was measured in VDC but the start is taken from device points, so a mirrored
    // mapping turns the direction round and the sign must follow.
    if (mirrored())
        sweep = -sweep;
    const float deviceRadius = vdcToDevLength(radius);
    DevicePoint c, first;
    vdcToDevPoints(1, &centre, &c);
    vdcToDevPoints(1, &p[0], &first);
    const DevicePoint start{first.x - c.x, first.y - c.y};
    return drawCircularArc(c, deviceRadius, start, sweep, closed, closeType, collect);
}

// Here s and e are vectors from the centre, not points on the arc. With reversed set, the arc
// leaves from the same start but runs round the other side to the same end.
int centreArc(const VdcPoint& centre, const VdcPoint& s, const VdcPoint& e, VdcValue radius, bool closed,
              int32_t closeType, bool reversed)
{
    if (suppressed())
        return 0;
    const int collect = shapeCollecting();
    if (closed) {
        if (collect)
            shapeCloseSubPath();
        outEdgeAttributes();
        outFillAttributes();
    } else {
        outLineAttributes();
    }
    // This test has to precede vdcToDevLength: one device length can stand for the radius only
    // while the mapping keeps circles circular.
    if (mappingAnisotropic()) {
        const EllipseRecord ellipse = circleAsEllipse(centre, radius, reversed);
        const VdcPoint vectors[2] = {s, e};
        return closed ? miiellarcc(ellipse, vectors, closeType) : miiellarc(ellipse, vectors);
    }
    const float deviceRadius = vdcToDevLength(radius);
    // Written as a negated comparison so that a NaN radius ends here as well as zero and negative
    // ones; a point at the centre is drawn instead of an arc.
    if (!(deviceRadius > 0)) {
        outPoint(centre, 0);
        return 0;
    }
    DevicePoint c, start;
    vdcToDevPoints(1, &centre, &c);
    vdcToDevVectors(1, &s, &start);
    float sweep = 0.0f;
    vectorSweep(s, e, &sweep);
    // The reversed sweep is the rest of the turn with the opposite sign: a quarter turn becomes
    // minus three quarters, and minus a quarter becomes three quarters.
    if (reversed) {
        // A full turn reversed is a full turn the other way, not nothing.
        if (!notZeroEps(sweep - FullTurn))
            sweep = -FullTurn;
        else
            sweep = sweep > 0 ? sweep - FullTurn : sweep + FullTurn;
    }
    if (mirrored())
        sweep = -sweep;
    return drawCircularArc(c, deviceRadius, start, sweep, closed, closeType, collect);
}

// The counterclockwise angle from D1 - C to D2 - C exceeds a half turn.
bool conjugateClockwise(const EllipseRecord& e)
{
    float cx, cy, ax, ay, bx, by;
    vdcPointToFloats(e.centre, &cx, &cy);
    vdcPointToFloats(e.conjugate[0], &ax, &ay);
    vdcPointToFloats(e.conjugate[1], &bx, &by);
    // With the centre at the origin, D1 at (1, 0) and D2 at (0, -1), the angle is three quarters
    // of a turn, more than pi, so the frame is clockwise. D2 at (0, 1) gives a quarter turn and
    // false.
    return ccwAngle(ax - cx, ay - cy, bx - cx, by - cy) > 3.1415926535f;
}

// The conjugate argument must have room for two points.
void ellipseToDevice(const EllipseRecord& e, DevicePoint* centre, DevicePoint* conjugate)
{
    vdcToDevPoints(1, &e.centre, centre);
    vdcToDevPoints(2, e.conjugate, conjugate);
}

int ellipticalArc(const EllipseRecord& e, const VdcPoint* vectors, bool closed, int32_t closeType)
{
    if (suppressed() || !vectors)
        return 0;
    OutputState& os = out();
    OutputLayerState& L = layer();
    const int collect = shapeCollecting();
    if (closed) {
        if (collect)
            shapeCloseSubPath();
        outEdgeAttributes();
        outFillAttributes();
    } else {
        outLineAttributes();
    }
    DevicePoint c, conjugate[2];
    ellipseToDevice(e, &c, conjugate);
    // A nonzero classification of the three device points drops the arc without an error, before
    // capture or the driver hears of it.
    if (classifyPoints(c, conjugate[0], conjugate[1]) != 0)
        return 0;
    float sweep = 0.0f;
    vectorSweep(vectors[0], vectors[1], &sweep);
    // A clockwise frame needs the sweep the other way round: three quarters of a turn becomes
    // minus a quarter.
    if (conjugateClockwise(e))
        sweep -= FullTurn;
    // A sweep of about zero, whether measured so or left by the subtraction above, stands for the
    // complete ellipse.
    if (!notZeroEps(sweep))
        sweep = FullTurn;
    DevicePoint v[2];
    // The sweep isn't negated for mirroring as it is for circular arcs: the conjugate points go
    // through the same mapping and carry the orientation with them.
    vdcToDevVectors(2, vectors, v);
    const int closure = closed ? closureOf(closeType) : ClosureOpen;
    if (capturing() && regions().ellipticalArc)
        regions().ellipticalArc(c, conjugate, v, sweep, closure);
    int fillMode = FillModeFill;
    if (!closed) {
        if (auto call = shapeDriverEntry<Slot_ellipticalArc>(OverrideOpenCurves, 0, collect)) {
            const int r = call(os.driverUser, &L.line, &c, conjugate, v, sweep, ClosureOpen, status());
            if (*status() != 0 || r == 0)
                return *status();
        }
    } else if (auto call = shapeDriverEntry<Slot_ellipticalArcClose>(OverrideFilledShapes, 1, collect)) {
        const int r = call(os.driverUser, &L.edge, &L.fill, &c, conjugate, v, sweep, closure, status());
        if (*status() != 0 || !afterDriver(r, &fillMode))
            return 0;
    }
    outEllipticalArc(c, conjugate, v[0], v[1], sweep, closure, status(), fillMode);
    if (closed && collect)
        shapeCloseSubPath();
    return closed ? 0 : *status();
}

// ---- Readers -------------------------------------------------------------------

// True when the read gave what was asked; else the failure is noted.
bool got(int r, int expected, int* result)
{
    if (r == expected)
        return true;
    // Failures leave by two routes. A negative count goes into the context's elementError and
    // *result is left alone, while a short read, say 2 points of 3, sets *result to
    // ErrInsufficientData.
    if (r < 0)
        ctx().elementError = r;
    else
        *result = ErrInsufficientData;
    return false;
}

void rsxRect(int* result)
{
    VdcPoint p, q;
    // The second read is skipped once the first has failed, so a failure is noted once and no
    // shape is drawn from half the data.
    if (!got(rd().readPoints(1, &p), 1, result) || !got(rd().readPoints(1, &q), 1, result))
        return;
    miirect(p, q);
}

// Serves CIRCLE and both centre arcs, whose parameters all begin with the centre. A circle's
// radius follows at once; the arcs have two vectors before it, and the closed arc a close type
// after it.
void rsxCircleFamily(int* result)
{
    VdcPoint centre;
    if (!got(rd().readPoints(1, &centre), 1, result))
        return;
    VdcValue radius;
    if (ctx().element.code == EC_CIRCLE) {
        if (got(rd().readVdcs(1, &radius), 1, result))
            miicircle(centre, radius);
        return;
    }
    VdcPoint vectors[2];
    if (!got(rd().readPoints(2, vectors), 2, result) || !got(rd().readVdcs(1, &radius), 1, result))
        return;
    if (ctx().element.code == EC_ARCCTR) {
        miiarcctr(centre, vectors[0], vectors[1], radius);
        return;
    }
    int32_t closeType = 0;
    if (got(rd().readEnums(52, &closeType), 1, result))
        miiarcctrc(centre, vectors[0], vectors[1], radius, closeType);
}

void rsxArc3Point(int* result)
{
    VdcPoint p[3];
    if (!got(rd().readPoints(3, p), 3, result))
        return;
    // Drawn from the smaller x, except in a gathered figure, whose boundary
    // must keep the element's direction.
    if (vdcValue(p[0].x) > vdcValue(p[2].x) && !shapeCollecting()) {
        // Swapping the ends and keeping the middle point traces the same curve backwards: ends at
        // x = 8 and x = 3 are drawn from 3 to 8. Equal x values keep the file's order.
        const VdcPoint t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
    if (ctx().element.code == EC_ARC3PT) {
        miiarc3p(p);
        return;
    }
    int32_t closeType = 0;
    if (got(rd().readEnums(52, &closeType), 1, result))
        miiarc3pc(p, closeType);
}

void rsxEllipseFamily(int* result)
{
    ctx().parameterCounter = 0;
    VdcPoint p[3];
    if (!got(rd().readPoints(3, p), 3, result))
        return;
    // The points arrive as the centre, then the first and the second conjugate end point. Their
    // order matters, since it fixes the direction in which an arc runs.
    const EllipseRecord e{p[0], {p[1], p[2]}};
    const int code = ctx().element.code;
    if (code == EC_ELLIPSE) {
        miiellipse(e);
        return;
    }
    VdcPoint vectors[2];
    if (!got(rd().readPoints(2, vectors), 2, result))
        return;
    if (code == EC_ELLIPARC) {
        miiellarc(e, vectors);
        return;
    }
    int32_t closeType = 0;
    if (got(rd().readEnums(52, &closeType), 1, result))
        miiellarcc(e, vectors, closeType);
}

void rsxArcCentreReversed(int* result)
{
    ReversedArcRecord arc;
    VdcValue values[5];
    // The start and end vectors are read as single values together with the radius, so one read of
    // five covers everything after the centre.
    if (!got(rd().readPoints(1, &arc.centre), 1, result) || !got(rd().readVdcs(5, values), 5, result))
        return;
    arc.startX = values[0];
    arc.startY = values[1];
    arc.endX = values[2];
    arc.endY = values[3];
    arc.radius = values[4];
    miiarcctrr(arc);
}

void rsxConnectingEdge(int*) { miiconnedge(); }

}  // namespace

// ---- Shared conditions -------------------------------------------------------------

int shapeCollecting()
{
    const OutputState& os = out();
    // When figureSupport[0] is nonzero and the override bit is clear this is 0 even inside a
    // figure, and shapes may go to the driver's own entries.
    return ctx().minorState == MinorFigure && (os.device.figureSupport[0] == 0 || (os.driverOverrideBits & OverrideFigures))
               ? 1
               : 0;
}

void shapeCloseSubPath()
{
    // Without a figure service nothing happens. The service's status lands in a local and is
    // dropped, so it doesn't disturb the driver status of the shape being drawn.
    if (auto figure = outputLayerServices()->figure) {
        int local = 0;
        figure(1, nullptr, 0, &local);
    }
}

bool shapeMayUseDriver(uint32_t overrideBit, int filled, int collect)
{
    const OutputState& os = out();
    if (collect || (os.driverOverrideBits & overrideBit))
        return false;
    // A filled shape whose interior isn't visible bypasses the driver's entry and goes to the
    // output layer.
    return !filled || outInteriorVisible();
}

bool mappingAnisotropic()
{
    const DeviceMatrix& m = out().mainMatrix;
    // A similarity has columns of equal length at right angles: equal
    // magnitudes on the diagonal and across it, and no shear.
    const bool similar = std::fabs(m.xx) == std::fabs(m.yy) && std::fabs(m.xy) == std::fabs(m.yx) &&
                         m.xx * m.xy + m.yx * m.yy == 0.0f;
    return !similar;
}

ShapeRegionReports* shapeRegionReports()
{
    // Static storage starts zeroed, so each entry is null until someone fills it in; callers test
    // the entry before calling.
    static ShapeRegionReports reports{};
    return &reports;
}

// ---- Implementations ---------------------------------------------------------------

int miirect(const VdcPoint& p, const VdcPoint& q)
{
    if (suppressed())
        return 0;
    OutputState& os = out();
    OutputLayerState& L = layer();
    const int collect = shapeCollecting();
    if (collect)
        shapeCloseSubPath();
    // Coinciding corners enclose no area, so a single point stands for the rectangle.
    if (!vdcPointsDiffer(p, q)) {
        outEdgeAttributes();
        outFillAttributes();
        outPoint(p, 1);
        return 0;
    }
    const DeviceMatrix& m = os.mainMatrix;
    // Under rotation or shear two opposite corners no longer determine the device shape, so all
    // four are mapped as a polygon. A gathered figure takes this path too, because it needs the
    // boundary itself.
    if (m.xy != 0 || m.yx != 0 || collect) {
        VdcPoint corners[4];
        rectCorners(p, q, corners);
        miipolygon(StageStart, 0, nullptr);
        miipolygon(StageAdd, 4, corners);
        return miipolygon(StageFinish, 0, nullptr);
    }
    outEdgeAttributes();
    outFillAttributes();
    DevicePoint d[2];
    vdcToDevPoints(1, &p, &d[0]);
    vdcToDevPoints(1, &q, &d[1]);
    if (capturing() && regions().rectangle)
        regions().rectangle(2, d);
    int fillMode = FillModeFill;
    if (auto call = shapeDriverEntry<Slot_rectangle>(OverrideFilledShapes, 1, collect)) {
        const int r = call(os.driverUser, &L.edge, &L.fill, d, status());
        if (*status() != 0 || !afterDriver(r, &fillMode))
            return 0;
    }
    // Two corners are enough here because the off-diagonal terms are zero: (1, 2) and (5, 6) give
    // the ring (1, 2), (5, 2), (5, 6), (1, 6).
    const DevicePoint ring[4] = {{d[0].x, d[0].y}, {d[1].x, d[0].y}, {d[1].x, d[1].y}, {d[0].x, d[1].y}};
    outPolygon(ring, 4, status(), fillMode, 0);
    return 0;
}

int miicircle(const VdcPoint& centre, VdcValue radius)
{
    if (suppressed())
        return 0;
    OutputState& os = out();
    OutputLayerState& L = layer();
    const int collect = shapeCollecting();
    if (collect)
        shapeCloseSubPath();
    if (mappingAnisotropic())
        return miiellipse(circleAsEllipse(centre, radius, false));
    outEdgeAttributes();
    outFillAttributes();
    DevicePoint c;
    vdcToDevPoints(1, &centre, &c);
    const float deviceRadius = vdcToDevLength(radius);
    if (!(deviceRadius > 0)) {
        outPoint(centre, 1);
        return 0;
    }
    if (capturing() && regions().circle)
        regions().circle(c, deviceRadius);
    int fillMode = FillModeFill;
    if (auto call = shapeDriverEntry<Slot_circle>(OverrideFilledShapes, 1, collect)) {
        const int r = call(os.driverUser, &L.edge, &L.fill, &c, deviceRadius, status());
        if (*status() != 0 || !afterDriver(r, &fillMode))
            return 0;
    }
    // For a full turn any nonzero start direction will do, and (1, 1) shows that its length need
    // not match the radius.
    outCircularArc(c, deviceRadius, {1.0f, 1.0f}, FullTurn, ClosureChord, status(), fillMode);
    if (collect)
        shapeCloseSubPath();
    return 0;
}

int miiarc3p(const VdcPoint* points) { return arcThreePoint(points, false, 0); }

int miiarc3pc(const VdcPoint* points, int32_t closeType) { return arcThreePoint(points, true, closeType); }

int miiarcctr(const VdcPoint& centre, const VdcPoint& start, const VdcPoint& end, VdcValue radius)
{
    return centreArc(centre, start, end, radius, false, 0, false);
}

int miiarcctrc(const VdcPoint& centre, const VdcPoint& start, const VdcPoint& end, VdcValue radius,
               int32_t closeType)
{
    return centreArc(centre, start, end, radius, true, closeType, false);
}

int miiarcctrr(const ReversedArcRecord& arc)
{
    const VdcPoint start{arc.startX, arc.startY};
    const VdcPoint end{arc.endX, arc.endY};
    // The final true asks for the reversed direction; the arc is drawn open, so the close type of
    // 0 has no effect.
    return centreArc(arc.centre, start, end, arc.radius, false, 0, true);
}

int miiellipse(const EllipseRecord& e)
{
    if (suppressed())
        return 0;
    OutputState& os = out();
    OutputLayerState& L = layer();
    const int collect = shapeCollecting();
    if (collect)
        shapeCloseSubPath();
    outEdgeAttributes();
    outFillAttributes();
    DevicePoint c, conjugate[2];
    ellipseToDevice(e, &c, conjugate);
    if (classifyPoints(c, conjugate[0], conjugate[1]) != 0)
        return 0;
    if (capturing() && regions().ellipse)
        regions().ellipse(c, conjugate);
    int fillMode = FillModeFill;
    if (auto call = shapeDriverEntry<Slot_ellipse>(OverrideFilledShapes, 1, collect)) {
        const int r = call(os.driverUser, &L.edge, &L.fill, &c, conjugate, status());
        if (*status() != 0 || !afterDriver(r, &fillMode))
            return 0;
    }
    // The full turn starts and ends at the first conjugate point, so one vector from the centre
    // serves as both.
    const DevicePoint v{conjugate[0].x - c.x, conjugate[0].y - c.y};
    outEllipticalArc(c, conjugate, v, v, FullTurn, ClosureChord, status(), fillMode);
    if (collect)
        shapeCloseSubPath();
    return 0;
}

int miiellarc(const EllipseRecord& e, const VdcPoint* vectors) { return ellipticalArc(e, vectors, false, 0); }

int miiellarcc(const EllipseRecord& e, const VdcPoint* vectors, int32_t closeType)
{
    return ellipticalArc(e, vectors, true, closeType);
}

int miiconnedge()
{
    if (suppressed())
        return 0;
    OutputState& os = out();
    // The driver hears of the connecting edge whether or not a figure is being gathered; the rest
    // concerns figures the interpreter gathers itself.
    if (auto call = driverEntry<Slot_connectingEdge>(os.driver))
        call(os.driverUser, &layer().edge, status());
    if (!shapeCollecting())
        return 0;
    const OutputLayerServices& services = *outputLayerServices();
    if (!services.figureLastEdgeFlag || !services.figureLastEdgeFlag())
        return 0;
    // The snapshot is taken before outEdgeAttributes, so it still sees the edge attributes in
    // force before the pending change.
    if (os.attributeChangeBits & ChangeEdge) {
        if (services.figureEdgeSnapshot)
            services.figureEdgeSnapshot();
        outEdgeAttributes();
    }
    // Fetched after the attribute update, so the visibility tested next is the current one. The
    // bit is OR-ed in and leaves the other bits of the flag alone.
    int32_t* flag = services.figureLastEdgeFlag();
    if (flag && layer().edge.visibility)
        *flag |= EdgeVisible;
    return 0;
}

void registerShapeReaders()
{
    // Readers shared by several codes tell them apart through the current element code and treat
    // an unmatched one as the closed arc, so a new code needs its own branch before it is
    // registered here.
    registerPrimitiveReader(EC_RECT, rsxRect);
    registerPrimitiveReader(EC_CIRCLE, rsxCircleFamily);
    registerPrimitiveReader(EC_ARCCTR, rsxCircleFamily);
    registerPrimitiveReader(EC_ARCCTRCLOSE, rsxCircleFamily);
    registerPrimitiveReader(EC_ARC3PT, rsxArc3Point);
    registerPrimitiveReader(EC_ARC3PTCLOSE, rsxArc3Point);
    registerPrimitiveReader(EC_ELLIPSE, rsxEllipseFamily);
    registerPrimitiveReader(EC_ELLIPARC, rsxEllipseFamily);
    registerPrimitiveReader(EC_ELLIPARCCLOSE, rsxEllipseFamily);
    registerPrimitiveReader(EC_ARCCTRREV, rsxArcCentreReversed);
    registerPrimitiveReader(EC_CONNEDGE, rsxConnectingEdge);
    registerCurveReaders();
}
