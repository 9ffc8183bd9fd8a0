/*
 * Sends lines, markers, polygons, curves and dots in device points to the output driver, and
 * rebuilds from simpler primitives what the driver refuses or has no entry for. The main draw
 * functions cut long input into chunks, offer each to the driver, and read its answer: a nonzero
 * status word ends the work, while a nonzero result asks for a substitute. Markers, polygon
 * outlines and edges end up as polylines, and large polygons go through a decomposition whose
 * pieces come back into outPolygon. The functions share the current output state, its layer
 * records and one table of optional services. Because a substitute borrows the line record, the
 * matching attribute call has to come before the drawing.
 */
#include "output/pipeline/primitives.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/device_description.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"

namespace {

enum InteriorStyle : int32_t {
    StyleHollow = 0,
    StyleSolid = 1,
    StylePattern = 2,
    StyleHatch = 3,
    StyleEmpty = 4,
    StyleGeometric = 5,
    StyleInterpolated = 6,
};

// Static storage starts with all hooks null, so each use below tests its pointer first and has a
// path for the case that nothing is registered.
OutputLayerServices services;

// Set while a decomposition runs: its chunks must not start another one
// (the decomposition keeps its working state in static storage).
int decompositionDepth;

// Neither accessor checks for null: a current output state with its layer must exist before
// anything here is called.
OutputState& state() { return *currentOutputState(); }
OutputLayerState& layer() { return *state().outputLayer; }

// At least two points per chunk, and whole pairs for disjoint lines; the
// front keeps the option even and >= 2, this guards the loops regardless.
int32_t pointsPerCall()
{
    // A polyline chunk advances by one point less than its size, so a maximum of 1 would advance
    // by 0 and loop forever.
    int32_t n = state().maxPointsPerCall;
    return n < 2 ? 2 : n;
}

bool overridden(uint32_t bit) { return (state().driverOverrideBits & bit) != 0; }

DevicePoint* allocPoints(size_t count) { return static_cast<DevicePoint*>(kqr_calloc(count, sizeof(DevicePoint))); }

// Bracketed polyline chunk refused by the driver: the layer draws the type.
int drawRefusedLineType(const DevicePoint* points, int32_t count, int* status)
{
    // Negative types go to privateLineType and types above 1 to lineTypeSimulate; for 0 and 1
    // nothing more is drawn. Errors are reported through status, and the callers look there rather
    // than at the return value.
    OutputState& os = state();
    LineAttributeRecord& line = layer().line;
    if (line.lineType < 0) {
        outPrimitiveBracket(BracketBegin, status);
        if (line.transparency == 0) {
            // Solid underlay in the auxiliary colour shows through the gaps.
            const int32_t savedIndex = line.colourIndex;
            // Index, components and type are overwritten in the shared line record for the
            // underlay, so all three are kept for the restore below.
            float savedColour[4];
            std::memcpy(savedColour, line.colour, sizeof savedColour);
            const int32_t savedType = line.lineType;
            setGSLcolor(&currentAttrBlock()->auxiliaryColour, &line.colourIndex, line.colour);
            line.lineType = 1;
            // The record is edited directly here, so the changed fields have to be marked by hand
            // before it is sent.
            line.changeBits |= LineBitColour | LineBitType;
            outSendLineAttributes();
            if (auto polyline = outputDriverEntry<Slot_polyline>())
                polyline(os.driverUser, &line, count, points, status);
            // The restore comes before the status test, so a failed underlay does not leave the
            // auxiliary colour and solid type in the record.
            line.colourIndex = savedIndex;
            std::memcpy(line.colour, savedColour, sizeof savedColour);
            line.lineType = savedType;
            line.changeBits |= LineBitColour | LineBitType;
            outSendLineAttributes();
            // Makes the next primitive resolve the line attributes again instead of relying on
            // what was sent here.
            os.attributeChangeBits |= ChangeLine;
            if (*status != 0) {
                // The early exit closes the bracket too, so that begin and end stay paired.
                outPrimitiveBracket(BracketEnd, status);
                return *status;
            }
        }
        // Runs with the private type back in the record, since the hook gets the type only through
        // that record.
        if (services.privateLineType)
            services.privateLineType(os.driverUser, &line, count, points, status);
        outPrimitiveBracket(BracketEnd, status);
    } else if (line.lineType > 1) {
        if (services.lineTypeSimulate) {
            const int r = services.lineTypeSimulate(os.driverUser, points, count, &line);
            if (r != 0)
                *status = r;
        }
    }
    return 0;
}

int handToFigure(const DevicePoint* points, int32_t count, int* status, bool disjoint)
{
    // The disjoint flag is valid only during the collector call. Clearing it afterwards keeps a
    // later connected batch from being taken as separate segments.
    OutputLayerState& L = layer();
    L.figureDisjoint = disjoint ? 1 : 0;
    const int result = services.figure(2, points, count, status);
    L.figureDisjoint = 0;
    return result;
}

// Marker unit shapes, in multiples of half the marker size.
const DevicePoint dotShape[] = {{-0.05f, -0.05f}, {-0.05f, 0.05f}, {0.05f, 0.05f}, {0.05f, -0.05f}, {-0.05f, -0.05f}};
// For the disjoint shapes each two consecutive points are one stroke: here the vertical bar, then
// the horizontal one.
const DevicePoint plusShape[] = {{0.0f, 1.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
// Three strokes through the centre, 60 degrees apart; 0.866025 and 0.5 are the cosine and sine of
// 30 degrees.
const DevicePoint asteriskShape[] = {{0.866025f, 0.5f}, {-0.866025f, -0.5f}, {0.0f, 1.0f},
                                     {0.0f, -1.0f},     {-0.866025f, 0.5f},  {0.866025f, -0.5f}};
// Sixteen steps of 22.5 degrees, with the first point repeated as the seventeenth so that a plain
// polyline closes the circle.
const DevicePoint circleShape[] = {
    {1.0f, 0.0f},           {0.92388f, 0.382683f},   {0.707107f, 0.707107f},   {0.382683f, 0.92388f},
    {0.0f, 1.0f},           {-0.382683f, 0.92388f},  {-0.707107f, 0.707107f},  {-0.92388f, 0.382683f},
    {-1.0f, 0.0f},          {-0.92388f, -0.382683f}, {-0.707107f, -0.707107f}, {-0.382683f, -0.92388f},
    {0.0f, -1.0f},          {0.382683f, -0.92388f},  {0.707107f, -0.707107f},  {0.92388f, -0.382683f},
    {1.0f, 0.0f}};
const DevicePoint crossShape[] = {{1.0f, 1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}};

// The count must match the array behind points, and disjoint selects between separate strokes and
// one connected line.
struct MarkerShape {
    const DevicePoint* points;
    int32_t count;
    bool disjoint;
};

// Type 3 and all unknown types get the asterisk, so a caller has a usable shape for any value.
MarkerShape markerShape(int32_t type)
{
    switch (type) {
    case 1: return {dotShape, 5, false};
    case 2: return {plusShape, 4, true};
    case 4: return {circleShape, 17, false};
    case 5: return {crossShape, 4, true};
    default: return {asteriskShape, 6, true};
    }
}

// Receives one simple polygon from the decomposition and fills it through the normal polygon path.
// Collect is 0, so pieces do not land in an open figure.
int decompositionSink(void*, int32_t count, const DevicePoint* points, int* status)
{
    return outPolygon(points, count, status, FillModeFill, 0);
}

// Edges off in the attribute block for the duration of a decomposition.
struct EdgesOff {
    // Doubles as the marker for the destructor: 0 means nothing was switched off and nothing has
    // to be restored.
    int32_t saved;
    EdgesOff()
    {
        AttributeBlock* b = currentAttrBlock();
        saved = b->edgeVisibility;
        // The off state is resolved at once, because the pieces are drawn while this object lives.
        // The destructor only restores the value and marks the change; the outEdgeAttributes call
        // that follows in outPolygon or outPolygonSet picks it up.
        if (saved) {
            b->edgeVisibility = 0;
            state().attributeChangeBits |= ChangeEdge;
            outEdgeAttributes();
        }
    }
    ~EdgesOff()
    {
        if (saved) {
            currentAttrBlock()->edgeVisibility = saved;
            state().attributeChangeBits |= ChangeEdge;
        }
    }
};

// Decomposition of count points with the given flags into simple polygons
// drawn by outPolygon. 1 when no decomposition is available.
int decompose(const DevicePoint* points, int32_t count, const int32_t* flags, int* status)
{
    // A piece that is itself too large arrives here with the depth above 0 and gets 1, which makes
    // its caller draw an outline instead of recursing into the static working state.
    if (!services.decomposePolygonSet || decompositionDepth > 0)
        return 1;
    EdgesOff off;
    ++decompositionDepth;
    // Pieces must fit the polygon entry, or they would be decomposed again.
    int32_t limit = pointsPerCall() - 1;
    // The smaller of the two bounds wins: with 100 points per call and 50 per polygon the limit is
    // 50, with 500 per polygon it is 99. The one point taken off the call maximum leaves room for
    // the closing point that outPolygon appends to an open ring.
    if (state().maxPointsPerPolygon < limit)
        limit = state().maxPointsPerPolygon;
    // An error comes back as the result of the function and status is not written here. Success is
    // reported as simulated, so the caller still draws the edges itself.
    const int error = services.decomposePolygonSet(state().driverUser, count, points, flags, limit,
                                                   GeometryTolerance, decompositionSink);
    --decompositionDepth;
    (void)status;
    return error != 0 ? error : FillModeSimulated;
}

void drawPolylineRun(const DevicePoint* points, int32_t count, int* status)
{
    // A run of one point has no edge. In that case status stays as it was, while outPolyline would
    // reset it to 0.
    if (count > 1)
        outPolyline(points, count, status, 0);
}

// A run that ends a closed sub-polygon, with the closing point S appended.
// Without memory for the copy the closing edge is drawn on its own.
void drawClosedRun(const DevicePoint* run, int32_t count, DevicePoint closing, DevicePoint* scratch, int* status)
{
    // scratch needs room for count + 1 points; the caller allocates one more than the whole vertex
    // count, which covers the longest run.
    if (scratch) {
        std::memcpy(scratch, run, size_t(count) * sizeof(DevicePoint));
        scratch[count] = closing;
        outPolyline(scratch, count + 1, status, 0);
        return;
    }
    drawPolylineRun(run, count, status);
    // The next outPolyline call clears status, so an error of the first has to be caught here or
    // it would be lost.
    if (*status != 0)
        return;
    const DevicePoint edge[2] = {run[count - 1], closing};
    outPolyline(edge, 2, status, 0);
}

// The corner where the first and the last edge meet is patched when neither
// join nor cap is round, so thick closed outlines show no notch.
bool closingCornerPatch(const DevicePoint* p, int32_t n, const int32_t* flags, DevicePoint patch[3])
{
    const EdgeAttributeRecord& edge = layer().edge;
    // Here a is the first vertex, b the next one and c the vertex before the closing edge; the
    // tests that follow reject outlines where no corner forms at a.
    if (edge.join == 3 && edge.cap == 3)
        return false;
    const DevicePoint a = p[0];
    const DevicePoint b = p[1];
    int32_t k = n - 1;
    // A ring that repeats its first point at the end has a closing edge of no length, so the
    // vertex before it is used.
    if (!pointsDiffer(p[k], a))
        k = n - 2;
    const DevicePoint c = p[k];
    // The edge that leaves the first vertex must be drawn, otherwise there is no join to patch.
    if (flags && !(flags[0] & EdgeVisible))
        return false;
    if (!pointsDiffer(a, b) || !pointsDiffer(c, a))
        return false;
    // The last edge must also be visible and close the sub-polygon, so a set whose first
    // sub-polygon ends earlier passes only if vertex k carries that flag too.
    if (flags && flags[k] != EdgeCloseVisible)
        return false;
    if (!pointsDiffer(b, c))
        return false;
    const float w = edge.widthDevice;
    // Written as a negated comparison so that a NaN width is rejected together with zero and
    // negative ones.
    if (!(w > 0.0f))
        return false;
    const double ab = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    const double ac = std::hypot(double(c.x) - a.x, double(c.y) - a.y);
    const double h = w / 2.0;
    // The patch runs half an edge width along both edges. With a (0,0), b (10,0), c (0,10) and
    // width 4, h is 2 and the patch is (2,0), (0,0), (0,2). The distances are nonzero because
    // coinciding points were rejected above.
    const DevicePoint pp{float(a.x + h * (b.x - a.x) / ab), float(a.y + h * (b.y - a.y) / ab)};
    const DevicePoint qq{float(a.x + h * (c.x - a.x) / ac), float(a.y + h * (c.y - a.y) / ac)};
    // Half a width can be too small to move the point after rounding to float, and a patch without
    // length would add nothing.
    if (!pointsDiffer(pp, a) || !pointsDiffer(qq, a))
        return false;
    patch[0] = pp;
    patch[1] = a;
    patch[2] = qq;
    return true;
}

// Collects consecutive visible edges into runs and draws each as one polyline, so joins inside a
// run are kept. A flag belongs to the edge leaving its vertex. With flags 1, 0, 1, 3 and close
// set, vertex 1 ends the run p0-p1, and vertex 3 ends p2-p3, which is closed back to p0. Needs at
// least one point.
void drawFlaggedEdges(const DevicePoint* p, int32_t n, const int32_t* flags, int close, int* status)
{
    DevicePoint* scratch = nullptr;   // made on the first closing run
    bool scratchTried = false;
    int32_t runStart = 0;
    // Start of the current sub-polygon, which is the target of its closing edge; moved on whenever
    // a flag of 2 or 3 ends one.
    DevicePoint first = p[0];
    for (int32_t i = 0; i < n && *status == 0; ++i) {
        const int32_t flag = flags[i];
        if (flag == EdgeInvisible) {
            // The edge into vertex i is still visible, so i belongs to the run; only the edge
            // leaving it is skipped.
            drawPolylineRun(p + runStart, i - runStart + 1, status);
            runStart = i + 1;
        } else if (flag == EdgeCloseInvisible) {
            // Draws what leads up to the last vertex but leaves out the closing edge.
            drawPolylineRun(p + runStart, i - runStart + 1, status);
            if (i + 1 < n)
                first = p[i + 1];
            runStart = i + 1;
        } else if (flag == EdgeCloseVisible) {
            // If the last vertex already lies on the first, the edge into it has closed the
            // outline and no point is appended.
            if (close && pointsDiffer(p[i], first)) {
                if (!scratchTried) {
                    // Allocation is tried once per call. After a failure scratch stays null and
                    // drawClosedRun draws the closing edges separately.
                    scratchTried = true;
                    scratch = allocPoints(size_t(n) + 1);
                }
                drawClosedRun(p + runStart, i - runStart + 1, first, scratch, status);
            } else {
                drawPolylineRun(p + runStart, i - runStart + 1, status);
            }
            if (i + 1 < n)
                first = p[i + 1];
            runStart = i + 1;
        }
    }
    // Vertices after the last ending flag form an open run and are drawn without a closing edge.
    if (*status == 0 && runStart < n)
        drawPolylineRun(p + runStart, n - runStart, status);
    kqr_free(scratch);
}

int32_t interiorStyle() { return layer().fill.interiorStyle; }

// Degenerate shapes are drawn in the edge attributes when edges show,
// else in the fill colour; false when nothing is to be drawn.
bool degenerateLineAttributes()
{
    if (layer().edge.visibility) {
        outEdgeLineAttributes();
        return true;
    }
    if (interiorStyle() == StyleEmpty)
        return false;
    outFillLineAttributes();
    return true;
}
}

OutputLayerServices* outputLayerServices() { return &services; }

DevicePoint* outPointBuffer()
{
    OutputState& os = state();
    // One point more than a call may take, leaving room for an extra point beside a full chunk.
    const int32_t needed = pointsPerCall() + 1;
    // The buffer only grows: after the maximum is lowered the larger block is kept and reused.
    if (os.pointBuffer && os.outputLayer->pointBufferPoints >= needed)
        return reinterpret_cast<DevicePoint*>(os.pointBuffer);
    void* block = os.pointBuffer;
    if (growArray(size_t(needed), &block, sizeof(DevicePoint)) != 0)
        return nullptr;   // a smaller old buffer must not be used for the new maximum
    // Growing may move the block, so a pointer obtained from an earlier call must not be used
    // after this one.
    os.pointBuffer = static_cast<uint8_t*>(block);
    os.outputLayer->pointBufferPoints = needed;
    return reinterpret_cast<DevicePoint*>(os.pointBuffer);
}

// Tells the driver where a group of calls belonging to one primitive starts and ends, labelled
// with the current element. Without an entry it does nothing, and without an interpreter context
// counter and id are 0.
void outPrimitiveBracket(int phase, int* status)
{
    OutputState& os = state();
    auto bracket = outputDriverEntry<Slot_bracket>();
    if (!bracket)
        return;
    const InterpreterContext* ctx = currentContext();
    const int counter = ctx ? ctx->elementCounter : 0;
    const int16_t id = ctx ? ctx->element.id : 0;
    bracket(os.driverUser, counter, phase, id, BracketOutputPrimitive, status);
}

// With collect set and a figure collector registered, the points go there and nothing is drawn.
// Otherwise they are drawn in overlapping chunks; a chunk refused with status 0 gets its dashes
// from drawRefusedLineType, and the function still returns 0.
int outPolyline(const DevicePoint* points, int32_t count, int* status, int collect)
{
    *status = 0;
    if (collect && services.figure)
        return handToFigure(points, count, status, false);
    if (count < 2 || !points)
        return 0;
    OutputState& os = state();
    const int32_t per = pointsPerCall();
    auto polyline = outputDriverEntry<Slot_polyline>();
    int32_t remaining = count;
    const DevicePoint* p = points;
    // With 10 points and 4 per call the chunks are points 0-3, 3-6 and 6-9. remaining goes 10, 7,
    // 4, 1, and the last 1 is the shared point already drawn.
    while (remaining >= 2) {
        const int32_t chunk = remaining < per ? remaining : per;
        if (polyline) {
            const int result = polyline(os.driverUser, &layer().line, chunk, p, status);
            if (*status != 0)
                return result;
            if (result != 0) {
                drawRefusedLineType(p, chunk, status);
                if (*status != 0)
                    return *status;
            }
        }
        // Consecutive chunks share one point.
        remaining -= chunk - 1;
        p += chunk - 1;
    }
    return 0;
}

// Draws each pair as its own two-point polyline and returns the driver's answer for the last pair,
// or 1 when there is no polyline entry or no pair.
int outDisjointAsPairs(const DevicePoint* points, int32_t count, int* status)
{
    OutputState& os = state();
    auto polyline = outputDriverEntry<Slot_polyline>();
    if (!polyline)
        return 1;
    int result = 1;
    outPrimitiveBracket(BracketBegin, status);
    for (int32_t i = 0; i + 1 < count; i += 2) {
        result = polyline(os.driverUser, &layer().line, 2, points + i, status);
        if (*status != 0)
            break;
    }
    outPrimitiveBracket(BracketEnd, status);
    return result;
}

int outDisjointPolyline(const DevicePoint* points, int32_t count, int* status, int collect)
{
    *status = 0;
    if (collect && services.figure)
        return handToFigure(points, count, status, true);
    if (!points || count < 2)
        return 1;
    OutputState& os = state();
    // Rounded down to even, for instance 7 to 6, because an odd chunk would tear a pair apart and
    // join wrong points from there on.
    const int32_t per = pointsPerCall() & ~int32_t(1);
    auto disjoint = overridden(OverrideOpenCurves) ? nullptr : outputDriverEntry<Slot_disjointPolyline>();
    int result = 1;
    int32_t remaining = count & ~int32_t(1);   // a last unpaired point is no segment
    const DevicePoint* p = points;
    while (remaining >= 2) {
        const int32_t chunk = remaining < per ? remaining : per;
        // Reset for each chunk, so that a missing entry counts as a refusal and leads to the pairs
        // below. Only the answer 1 does so; other results are taken as they are.
        result = 1;
        if (disjoint) {
            result = disjoint(os.driverUser, &layer().line, chunk, p, status);
            if (*status != 0)
                return result;
        }
        if (result == 1 && outputDriverEntry<Slot_polyline>()) {
            result = outDisjointAsPairs(p, chunk, status);
            if (*status != 0)
                return result;
        }
        // Segments share no points, so the whole chunk is consumed, unlike in outPolyline.
        remaining -= chunk;
        p += chunk;
    }
    return result;
}

int outMarkersFromShapes(const DevicePoint* points, int32_t count, int* status)
{
    OutputState& os = state();
    // One work array is reused for all markers; each pass of the outer loop overwrites it with the
    // shape moved to the next position.
    const MarkerShape shape = markerShape(layer().marker.markerType);
    DevicePoint* marker = allocPoints(size_t(shape.count));
    if (!marker) {
        *status = ErrOutOfMemory;
        return 1;
    }
    // The strokes are drawn as lines, so the line record must take on the marker's appearance
    // first.
    outMarkerLineAttributes();
    const float half = layer().marker.sizeDevice / 2.0f;
    auto polyline = outputDriverEntry<Slot_polyline>();
    int result = 1;
    outPrimitiveBracket(BracketBegin, status);
    for (int32_t i = 0; i < count && *status == 0; ++i) {
        // Scales the unit shape and moves it to the marker position. A plus of size 10 at (100,50)
        // becomes (100,55), (100,45), (95,50), (105,50).
        for (int32_t k = 0; k < shape.count; ++k) {
            // In double, so both trees round the same way once.
            marker[k].x = float(double(points[i].x) + double(half) * shape.points[k].x);
            marker[k].y = float(double(points[i].y) + double(half) * shape.points[k].y);
        }
        if (shape.disjoint)
            result = outDisjointPolyline(marker, shape.count, status, 0);
        else if (polyline)
            result = polyline(os.driverUser, &layer().line, shape.count, marker, status);
    }
    outPrimitiveBracket(BracketEnd, status);
    kqr_free(marker);
    return result;
}

int outPolymarker(const DevicePoint* points, int32_t count, int* status)
{
    *status = 0;
    if (!points || count < 1)
        return 1;
    OutputState& os = state();
    const int32_t per = pointsPerCall();
    auto polymarker = overridden(OverrideOpenCurves) ? nullptr : outputDriverEntry<Slot_polymarker>();
    int result = 1;
    int32_t remaining = count;
    const DevicePoint* p = points;
    // Markers are independent points, so chunks neither overlap nor need an even size, and a
    // single point is still drawn.
    while (remaining >= 1) {
        const int32_t chunk = remaining < per ? remaining : per;
        result = 1;
        if (polymarker) {
            result = polymarker(os.driverUser, &layer().marker, chunk, p, status);
            if (*status != 0)
                return result;
        }
        if (result == 1 && outputDriverEntry<Slot_polyline>()) {
            result = outMarkersFromShapes(p, chunk, status);
            if (*status != 0)
                return result;
        }
        remaining -= chunk;
        p += chunk;
    }
    return result;
}

// Asks the device description whether the driver can fill the current interior style. False, also
// for unknown styles, sends outPolygon to its outline branch without calling the driver's polygon
// entry.
bool outInteriorVisible()
{
    const uint8_t* caps = state().device.fill.flags;
    switch (interiorStyle()) {
    case StyleHollow: return caps[FillHollow] != 0;
    case StyleSolid: return caps[FillSolid] != 0;
    case StylePattern: return caps[FillPattern] != 0 || caps[FillPattern2] != 0;
    case StyleHatch: return caps[FillHatch] != 0;
    case StyleEmpty: return caps[FillEmpty] != 0;
    case StyleGeometric: return caps[FillGeometric] != 0;
    case StyleInterpolated: return caps[FillInterpolated] != 0;
    default: return false;
    }
}

int outPolygonByDecomposition(const DevicePoint* points, int32_t count, int* status)
{
    // The decomposition takes one flag per vertex, but a single ring has none to pass on. Its real
    // edges are drawn afterwards by outPolygon.
    auto* flags = static_cast<int32_t*>(kqr_calloc(size_t(count), sizeof(int32_t)));
    if (!flags) {
        *status = ErrOutOfMemory;
        return 1;
    }
    const int result = decompose(points, count, flags, status);
    kqr_free(flags);
    return result;
}

// Handles degenerate input first, then closes the ring, then collects or fills it, and draws the
// edges last so they lie on top of the interior. Apart from an error code, the result tells
// whether the driver drew the interior (0) or it was simulated (2).
int outPolygon(const DevicePoint* points, int32_t count, int* status, int fillMode, int collect)
{
    *status = 0;
    if (!points || count < 1)
        return 0;
    OutputState& os = state();

    const DevicePoint first = points[0];
    DevicePoint counted[2];
    int found = 0;
    DevicePoint lastCounted = first;
    // Looks for two further points that differ from the first and from each other in sequence.
    // (0,0), (5,0), (0,0), (5,0) yields only one and is drawn as a line; three distinct points on
    // one line still count as a polygon.
    for (int32_t i = 1; i < count && found < 2; ++i) {
        if (pointsDiffer(points[i], first) && pointsDiffer(points[i], lastCounted)) {
            counted[found++] = points[i];
            lastCounted = points[i];
        }
    }
    if (found < 2) {
        // With the edges hidden and an empty interior nothing of the shape would show.
        if (!degenerateLineAttributes())
            return 0;
        if (found == 0)
            return outDot(first, status);
        const DevicePoint line[2] = {first, counted[0]};
        return outPolyline(line, 2, status, collect);
    }

    DevicePoint* copy = nullptr;
    const DevicePoint* ring = points;
    int32_t n = count;
    // The code below relies on a closed ring, so an open square of 4 points is copied to 5 with
    // the first repeated. Input that is already closed is used in place and copy stays null.
    if (pointsDiffer(points[count - 1], first)) {
        if (count == INT32_MAX)
            return ErrOutOfMemory;   // the closed ring's count would not fit
        copy = allocPoints(size_t(count) + 1);
        if (!copy)
            return ErrOutOfMemory;
        std::memcpy(copy, points, size_t(count) * sizeof(DevicePoint));
        copy[count] = first;
        ring = copy;
        n = count + 1;
    }

    if (collect && services.figure) {
        const int result = handToFigure(ring, n, status, false);
        kqr_free(copy);
        return result;
    }

    // mode carries the outcome from here on: 0 means the driver filled, 1 that the interior is
    // still to be drawn, 2 that it was simulated or needs nothing.
    int mode = fillMode;
    if (mode == FillModeFill && outInteriorVisible()) {
        auto polygon = outputDriverEntry<Slot_polygon>();
        if (!polygon) {
            // outline below
        } else if (n <= os.maxPointsPerPolygon) {
            mode = polygon(os.driverUser, &layer().edge, &layer().fill, n, ring, status);
        } else if (interiorStyle() == StyleHollow) {
            // outline below
        } else if (interiorStyle() == StyleEmpty) {
            // An empty interior has nothing to fill, but the simulated mode still lets the edges
            // be drawn below.
            mode = FillModeSimulated;
        } else {
            outPrimitiveBracket(BracketBegin, status);
            // Without a decomposition this gives 1, the same value as FillModeFill, so the polygon
            // then falls into the outline branch below.
            mode = outPolygonByDecomposition(ring, n, status);
            outPrimitiveBracket(BracketEnd, status);
        }
    }
    if (*status != 0) {
        kqr_free(copy);
        return mode;
    }
    // Reached when the interior is not supported, the entry is missing, or the fill was refused.
    // The ring is outlined in the fill colour unless the style is empty.
    if (mode == FillModeFill) {
        if (interiorStyle() != StyleEmpty) {
            outFillLineAttributes();
            outPrimitiveBracket(BracketBegin, status);
            outPolyline(ring, n, status, 0);
            outPrimitiveBracket(BracketEnd, status);
        }
        mode = FillModeSimulated;
    }
    // A decomposition switched the edges off for its chunks.
    outEdgeAttributes();
    // Edges are drawn here after a simulated interior, and also when the driver filled but its
    // edge width flag is unset. The null flags stand for a ring with all edges visible.
    if (*status == 0 && layer().edge.visibility && (mode == FillModeSimulated || !os.device.edgeWidths.flag))
        outEdges(ring, n, nullptr, 1, status);
    kqr_free(copy);
    return mode;
}

// Offers the whole set to the driver, then decomposes it, then falls back to outlining the
// boundary in the interior's colour. The edge flags separate the sub-polygons, and the caller's
// array is modified.
int outPolygonSet(int32_t count, const DevicePoint* points, int32_t* edgeFlags, int* status)
{
    *status = 0;
    if (!points || !edgeFlags || count < 3)
        return 0;
    OutputState& os = state();
    // A repeated first point is dropped, because the ending flag set below already implies the
    // closing edge.
    if (!pointsDiffer(points[count - 1], points[0]))
        --count;
    // Adds the end of a sub-polygon without losing visibility: 0 becomes 2 and 1 becomes 3.
    edgeFlags[count - 1] |= EdgeCloseInvisible;

    int r = 1;
    auto polygonSet = overridden(OverrideFilledShapes) ? nullptr : outputDriverEntry<Slot_polygonSet>();
    if (polygonSet && count <= os.maxPointsPerPolygonSet) {
        r = polygonSet(os.driverUser, &layer().edge, &layer().fill, count, points, edgeFlags, status);
        // An answer of 0 means that the driver handled interior and edges, so the edge pass at the
        // end is skipped.
        if (*status != 0 || r == 0)
            return 0;
    }
    if (r == 1) {
        const int32_t style = interiorStyle();
        // Starts as "not available", so hollow and empty, which skip the decomposition, reach the
        // outline test in that state; empty is then excluded inside it.
        int decomposed = 1;
        if (style != StyleEmpty && style != StyleHollow) {
            outPrimitiveBracket(BracketBegin, status);
            decomposed = decompose(points, count, edgeFlags, status);
            outPrimitiveBracket(BracketEnd, status);
        }
        if (style == StyleHollow || decomposed == 1) {
            // Without a decomposition the boundary is drawn as for hollow.
            if (style != StyleEmpty) {
                outPrimitiveBracket(BracketBegin, status);
                // The boundary borrows the edge attributes to show the interior, so
                // outEdgeAttributes has to bring back the real ones before the edge pass.
                outHollowEdgeAttributes();
                outEdges(points, count, edgeFlags, 1, status);
                outEdgeAttributes();
                if (os.attributeChangeBits & ChangeFill)
                    outFillAttributes();
                outPrimitiveBracket(BracketEnd, status);
            }
        }
        r = FillModeSimulated;
    }
    outEdgeAttributes();
    // Reads the attribute block, where a decomposition has restored the visibility by now.
    if (*status == 0 && currentAttrBlock()->edgeVisibility &&
        (r == FillModeSimulated || !os.device.edgeWidths.flag))
        outEdges(points, count, edgeFlags, 1, status);
    return 0;
}

// Draws as many whole curves as the points allow and returns how many points are left over, which
// the caller can put in front of its next batch. With chunkFlags[1] set, the rest is drawn too and
// 0 comes back unless the driver fails.
int outPolybezier(int continuity, const DevicePoint* points, int32_t count, const uint8_t* chunkFlags, int* status)
{
    *status = 0;
    if (!points || count < 1)
        return count < 0 ? 0 : count;
    OutputState& os = state();
    const bool continuous = continuity == 2;
    const bool firstGiven = chunkFlags && chunkFlags[0];
    const bool lastGiven = chunkFlags && chunkFlags[1];
    const int32_t per = pointsPerCall();
    const bool inFigure = layer().figureOpen != 0;
    auto polybezier = overridden(OverrideOpenCurves) ? nullptr : outputDriverEntry<Slot_polybezier>();
    // Inside an open figure the driver gets curves only if it supports them there and the override
    // is off; otherwise they are tessellated.
    if (inFigure && (!os.device.figureSupport[1] || overridden(OverrideFigures)))
        polybezier = nullptr;

    int32_t remaining = count;
    const DevicePoint* p = points;
    // A curve needs 4 points. For a continuous batch the single point left at the end is the
    // shared end point.
    while (remaining > 3 || (lastGiven && remaining > 0)) {
        // Chunks hold whole curves; only the last chunk takes what is left.
        int32_t n = remaining < per ? remaining : per;
        if (!(lastGiven && n == remaining)) {
            // Continuous curves take 3 new points each after the first one, separate curves take
            // 4. With 12 points per call that gives 10 or 12, with 10 per call 10 or 8.
            const int32_t whole = continuous ? (n - 1) / 3 * 3 + 1 : n / 4 * 4;
            // A maximum below one curve still draws one curve per chunk.
            n = whole >= 4 ? whole : (remaining < 4 ? remaining : 4);
        }
        const bool lastChunk = lastGiven && n == remaining;
        // The first-chunk flag is passed on only with the first chunk of this call, the last-chunk
        // flag only with the final one, so splitting adds no false starts or ends.
        const uint8_t flags[2] = {uint8_t(firstGiven && p == points), uint8_t(lastChunk)};
        int result = 1;
        if (polybezier) {
            result = polybezier(os.driverUser, &layer().line, continuity, n, p, flags, status);
            // The failing chunk is still included in the count returned.
            if (*status != 0)
                return remaining;
        }
        if (result != 0 && services.polybezierTessellated) {
            services.polybezierTessellated(continuity, n, p, status);
            if (*status != 0)
                return remaining;
        }
        if (lastChunk) {
            remaining = 0;
            break;
        }
        // Continuous curves share the end point with the next chunk.
        const int32_t advance = continuous ? n - 1 : n;
        remaining -= advance;
        p += advance;
    }
    return remaining;
}

int outDot(DevicePoint point, int* status)
{
    OutputState& os = state();
    int local = 0;
    // A caller that has no interest in the driver's status may pass null.
    if (!status)
        status = &local;
    int result = 1;
    if (auto dot = outputDriverEntry<Slot_dot>())
        result = dot(os.driverUser, &layer().line, &point, status);
    if (result != 0) {
        if (services.dotCircle) {
            services.dotCircle(point);
        } else if (auto polyline = outputDriverEntry<Slot_polyline>()) {
            // A line from the point to itself is the last resort when neither a dot entry nor a
            // circle service took it.
            const DevicePoint twice[2] = {point, point};
            polyline(os.driverUser, &layer().line, 2, twice, status);
        }
    }
    // The region is recorded independently of how, or whether, the dot was drawn.
    if (os.apsCapture && services.apsDotRegion)
        services.apsDotRegion(point);
    return 0;
}

int outPoint(const VdcPoint& point, int attributeFlag)
{
    OutputState& os = state();
    DevicePoint device;
    vdcToDevPoints(1, &point, &device);
    // With attributeFlag 0 the dot uses the line attributes already loaded, so the caller must
    // have set them.
    if (attributeFlag && !degenerateLineAttributes())
        return 0;
    os.driverStatus = 0;
    outPrimitiveBracket(BracketBegin, &os.driverStatus);
    outDot(device, &os.driverStatus);
    outPrimitiveBracket(BracketEnd, &os.driverStatus);
    return os.driverStatus;
}

// Draws polygon edges as polylines in the edge attributes. Without flags the points are taken as
// one connected line, so a caller wanting a closed outline must repeat the first point; with flags
// drawFlaggedEdges adds the closing edges.
void outEdges(const DevicePoint* points, int32_t count, const int32_t* flags, int close, int* status)
{
    if (!points || count < 2)
        return;
    OutputState& os = state();
    DevicePoint patch[3];
    const bool patched = count > 2 && os.closingCornerSwitch && close && closingCornerPatch(points, count, flags, patch);
    outEdgeLineAttributes();
    outPrimitiveBracket(BracketBegin, status);
    if (!flags)
        outPolyline(points, count, status, 0);
    else
        drawFlaggedEdges(points, count, flags, close, status);
    // Drawn inside the same bracket, and only after success, since outPolyline would otherwise
    // clear the earlier error.
    if (patched && *status == 0)
        outPolyline(patch, 3, status, 0);
    outPrimitiveBracket(BracketEnd, status);
}

void outClipModes()
{
    OutputState& os = state();
    const AttributeBlock& b = *currentAttrBlock();
    ClippingModesRecord& r = layer().clipModes;
    // The bits describe only this call. Modes that already match the record are not marked, and
    // with none changed the driver is not called.
    r.changeBits = 0;
    if (r.lineMode != b.lineClippingMode) {
        r.lineMode = b.lineClippingMode;
        r.changeBits |= ClipModesLine;
    }
    if (r.markerMode != b.markerClippingMode) {
        r.markerMode = b.markerClippingMode;
        r.changeBits |= ClipModesMarker;
    }
    if (r.edgeMode != b.edgeClippingMode) {
        r.edgeMode = b.edgeClippingMode;
        r.changeBits |= ClipModesEdge;
    }
    if (r.changeBits == 0)
        return;
    if (auto call = outputDriverEntry<Slot_clippingModes>())
        call(os.driverUser, &r, &os.driverStatus);
}

void drawBackground(int draw, int* status)
{
    *status = 0;
    OutputState& os = state();
    AttributeBlock& b = os.currentBlock ? *os.currentBlock : os.currentAttributes;
    DevicePoint corners[2];
    vdcToDevPoints(2, b.vdcExtent, corners);
    // With draw 0 the driver's entry gets index -1 and zero components.
    int32_t index = -1;
    float components[4] = {0, 0, 0, 0};
    if (draw)
        setGSLcolor(&b.backgroundColour, &index, components);
    if (auto call = driverEntry<Slot_background>(os.driver)) {
        int result = call(os.driverUser, 1, index, components, corners[0].x, corners[0].y, corners[1].x,
                          corners[1].y, draw, 0, status);
        // Only the answer 1 leads to the filled rectangle; any other means the driver dealt with
        // the background.
        if (*status != 0 || result != 1)
            return;
    }
    if (!draw)
        return;
    // Pending attribute changes are resolved first. Done later, they would overwrite the temporary
    // colour, style and edge settings made below.
    outEdgeAttributes();
    outFillAttributes();
    FillAttributeRecord& fill = os.outputLayer->fill;
    if (setGSLcolor(&b.backgroundColour, &fill.colourIndex, fill.colour))
        fill.changeBits |= FillBitColour;
    if (fill.interiorStyle != InteriorSolid) {
        fill.interiorStyle = InteriorSolid;
        fill.changeBits |= FillBitStyle;
    }
    outSendFillAttributes();
    EdgeAttributeRecord& edge = os.outputLayer->edge;
    if (edge.visibility != 0) {
        edge.visibility = 0;
        edge.changeBits |= EdgeBitVisibility;
    }
    outSendEdgeAttributes();
    // The corners follow the perimeter: extent (0,0) to (10,5) gives (0,0), (0,5), (10,5), (10,0).
    // Opposite corners in sequence would make the outline cross itself.
    const DevicePoint rectangle[4] = {{corners[0].x, corners[0].y},
                                      {corners[0].x, corners[1].y},
                                      {corners[1].x, corners[1].y},
                                      {corners[1].x, corners[0].y}};
    outPolygon(rectangle, 4, status, FillModeFill, 0);
    // Marked only now: marked before, the polygon would resolve the edge
    // again and outline the background. The next primitive sends its own.
    os.attributeChangeBits |= ChangeFill | ChangeEdge;
}
