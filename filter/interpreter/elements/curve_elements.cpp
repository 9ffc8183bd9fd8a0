/*
 * Reads the class 4 curve elements and turns them into curves in device coordinates. A reader
 * collects the parameters and calls the matching mii function, which skips suppressed elements,
 * sends the line attributes and maps the geometry. Arcs and splines are offered to the driver
 * first and go to the output layer if it has no entry or declines. For splines the reader raises
 * the context's parameter counter and the drawing functions check it. POLYBEZIER gathers its
 * points in one static stage shared by its calls, so a start must precede the adds and a finish or
 * discard must follow them.
 */
#include "interpreter/elements/curve_elements.h"

#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/elements/closed_shapes.h"
#include "output/pipeline/curves.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/trace.h"
#include "interpreter/mapping/vdc_mapping.h"

namespace {

// These accessors fetch the current context and output state on each call, so no pointer is held
// here across a change of either.
InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }
OutputLayerState& layer() { return *out().outputLayer; }

bool suppressed() { return out().suppressElement != 0; }
bool capturing() { return out().apsCapture != 0; }
// Driver calls write to this shared word, and miipbezier returns it to its caller.
int* status() { return &out().driverStatus; }

// A file that claims a million points but holds ten costs one allocation of 1024 items, not a
// million.
constexpr int ReadChunk = 1024;

// Room for needed items; doubling keeps chunked growth linear.
template <class T>
int reserve(T** items, int64_t* capacity, int64_t needed)
{
    if (needed <= *capacity)
        return 0;
    // From an empty array with 1024 items needed, the capacity goes 1024, 2048, 4096. The 64-bit
    // type lets the doubling pass the int32 maximum before it is cut back to it.
    int64_t grown = *capacity * 2;
    if (grown < needed)
        grown = needed;
    if (grown < 64)
        grown = 64;
    if (grown > std::numeric_limits<int32_t>::max())
        grown = std::numeric_limits<int32_t>::max();
    // A need above the int32 limit fails before anything is allocated. On failure the capacity
    // keeps its old value, so it still matches the array the caller holds.
    if (grown < needed || growArray(size_t(grown), items) != 0)
        return -1;
    *capacity = grown;
    return 0;
}

// Up to total points, in chunks, into a growing array: the count read,
// a reader error or -68. Memory follows the data that really arrives.
int readPointsInto(int64_t total, VdcPoint** array)
{
    // For 2500 points the reads ask for 1024, 1024 and 452. A total of zero or less returns 0 and
    // leaves the array pointer untouched. The array belongs to the caller, who must free it after
    // an error too.
    int64_t have = 0;
    int64_t capacity = 0;
    while (have < total) {
        const int chunk = int(total - have < ReadChunk ? total - have : ReadChunk);
        if (reserve(array, &capacity, have + chunk) != 0)
            return ErrOutOfMemory;
        const int r = rd().readPointList(chunk, *array + have);
        if (r < 0)
            return r;
        have += r;
        // A short read means the data has run out. The count so far is returned, and the caller
        // compares it with the count it expected.
        if (r < chunk)
            break;
    }
    return int(have);
}

// Works like readPointsInto. readSpline also relies on a negative total giving 0 with no
// allocation.
int readRealsInto(int64_t total, float** array)
{
    int64_t have = 0;
    int64_t capacity = 0;
    while (have < total) {
        const int chunk = int(total - have < ReadChunk ? total - have : ReadChunk);
        if (reserve(array, &capacity, have + chunk) != 0)
            return ErrOutOfMemory;
        const int r = rd().readReals(chunk, *array + have);
        if (r < 0)
            return r;
        have += r;
        if (r < chunk)
            break;
    }
    return int(have);
}

// Sorts the outcome of a read into two channels: a reader error goes to the context's
// elementError, while a short count goes to the handler's result. The caller stops on false either
// way.
bool got(int r, int64_t expected, int* result)
{
    if (r == expected)
        return true;
    if (r < 0)
        ctx().elementError = r;
    else
        *result = ErrInsufficientData;
    return false;
}

// Reads the spline parameters, counting the ones that arrived. -68 ends
// the element; any other outcome goes on to the implementation.
int readSpline(bool rational, SplineElement* s, VdcPoint** points, float** knots, float** weights, int* result)
{
    // Raised after a parameter has arrived in full, in the order order, count, points, knots,
    // start, end, weights. A complete plain spline ends at 6 and a complete rational one at 7.
    int32_t& counter = ctx().parameterCounter;
    // Without an order or a count the return is 1, and rsxSpline then calls neither drawing
    // function.
    if (!got(rd().readIndexes(&s->order), 1, result))
        return 1;
    ++counter;
    if (!got(rd().readIndexes(&s->count), 1, result))
        return 1;
    ++counter;
    // With no control points the counter stays at 2 and the arrays stay null, so miinub and
    // miinurb draw nothing.
    if (s->count <= 0)
        return 0;
    int r = readPointsInto(s->count, points);
    if (r == ErrOutOfMemory)
        return r;
    if (!got(r, s->count, result))
        return 0;
    ++counter;
    // Seven points of order 4 need 11 knots. The sum is taken in 64 bits because both numbers come
    // from the file and could overflow 32.
    const int64_t knotCount = int64_t(s->count) + s->order;
    if (knotCount > std::numeric_limits<int32_t>::max()) {
        *result = ErrInsufficientData;
        return 0;
    }
    r = readRealsInto(knotCount, knots);
    if (r == ErrOutOfMemory)
        return r;
    // A negative order can make the knot count negative. The read then returns 0, which is
    // accepted here, and the null knot array stops the drawing later.
    if (!got(r, knotCount < 0 ? 0 : knotCount, result))
        return 0;
    ++counter;
    if (!got(rd().readReals(1, &s->start), 1, result))
        return 0;
    ++counter;
    if (!got(rd().readReals(1, &s->end), 1, result))
        return 0;
    ++counter;
    if (rational) {
        r = readRealsInto(s->count, weights);
        if (r == ErrOutOfMemory)
            return r;
        if (!got(r, s->count, result))
            return 0;
        ++counter;
    }
    return 0;
}

// Serves both spline elements; the element code decides whether weights are read and which
// function draws.
void rsxSpline(int* result)
{
    const bool rational = ctx().element.code == EC_NURB;
    ctx().parameterCounter = 0;
    SplineElement s{};
    VdcPoint* points = nullptr;
    float* knots = nullptr;
    float* weights = nullptr;
    const int r = readSpline(rational, &s, &points, &knots, &weights, result);
    if (r == ErrOutOfMemory) {
        *result = ErrOutOfMemory;
    } else if (r == 0) {
        s.points = points;
        s.knots = knots;
        s.weights = weights;
        if (rational)
            miinurb(s);
        else
            miinub(s);
    }
    // This function owns the arrays on every path, including a partly filled one after an error,
    // and the spline record only borrows them until the drawing call returns.
    kqr_free(points);
    kqr_free(knots);
    kqr_free(weights);
}

// Nothing is drawn unless all the parameters arrive, since each failed read returns before the
// call to miihypbarc.
void rsxHyperbolicArc(int* result)
{
    HyperbolicArcElement arc;
    VdcValue values[4];
    if (!got(rd().readPoints(1, &arc.centre), 1, result) || !got(rd().readPoints(1, &arc.transverse), 1, result) ||
        !got(rd().readPoints(1, &arc.conjugate), 1, result) || !got(rd().readVdcs(4, values), 4, result))
        return;
    arc.startX = values[0];
    arc.startY = values[1];
    arc.endX = values[2];
    arc.endY = values[3];
    miihypbarc(arc);
}

void rsxParabolicArc(int* result)
{
    ParabolicArcElement arc;
    if (!got(rd().readPoints(1, &arc.tangentIntersection), 1, result) ||
        !got(rd().readPoints(1, &arc.start), 1, result) || !got(rd().readPoints(1, &arc.end), 1, result))
        return;
    miiparbarc(arc);
}

void rsxPolybezier(int* result)
{
    int32_t indicator = 0;
    if (!got(rd().readIndexes(&indicator), 1, result))
        return;
    miipbezier(StageStart, indicator, nullptr);
    rd().beginPointList();
    // Discontinuous curves bring four new points each. Continuous ones share an end point, so
    // after the first four each curve adds three.
    const int batch = indicator == 1 ? 4 : 3;
    int want = 4;
    VdcPoint points[4];
    for (;;) {
        const int r = rd().readPointList(want, points);
        if (r < 0) {
            // What was gathered is freed, not drawn half read.
            *result = ErrInsufficientData;
            miipbezier(StageDiscard, 0, nullptr);
            return;
        }
        // A continuous list of 7 points is read as 4, 3 and then 0, which ends the loop. A short
        // last batch is still added before the loop stops.
        if (r > 0)
            miipbezier(StageAdd, r, points);
        if (r < want)
            break;
        want = batch;
    }
    miipbezier(StageFinish, 0, nullptr);
}

// Spline orders the evaluation can take: at least one point per order.
bool splineShapeValid(const SplineElement& s)
{
    // The order is bounded above as well, by the limit of the evaluation. A passing spline has a
    // count of at least 1, so the allocations in drawSpline get a positive size.
    return s.order >= 1 && s.order <= BSplineMaxOrder && s.count >= s.order && s.points && s.knots;
}

DevicePoint* devicePoints(int32_t n)
{
    return static_cast<DevicePoint*>(kqr_calloc(size_t(n), sizeof(DevicePoint)));
}

HomogeneousPoint* homogeneousPoints(int32_t n)
{
    return static_cast<HomogeneousPoint*>(kqr_calloc(size_t(n), sizeof(HomogeneousPoint)));
}

// Driver first, then the tessellation. weights: none for the plain form.
template <DriverSlot Slot>
int drawSpline(const SplineElement& s, const float* weights)
{
    // Sent before the shape check, so the attributes go out even when the spline is then refused.
    outLineAttributes();
    if (!splineShapeValid(s))
        return 0;
    OutputState& os = out();
    DevicePoint* device = devicePoints(s.count);
    if (!device)
        return ErrOutOfMemory;
    vdcToDevPoints(s.count, s.points, device);
    // The driver gets the unweighted device points with the weights beside them; only the
    // tessellation below uses multiplied points.
    const DeviceSplineRecord record{s.order, s.count, device, s.knots, s.start, s.end, weights};
    if (auto call = shapeDriverEntry<Slot>(OverrideOpenCurves, 0, shapeCollecting())) {
        const int r = call(os.driverUser, &layer().line, &record, status());
        // A result of 0 means the driver drew the curve, and a status other than 0 also ends the
        // element. A non-zero result with a clear status means it declined, so the tessellation
        // takes over.
        if (*status() != 0 || r == 0) {
            kqr_free(device);
            return 0;
        }
    }
    HomogeneousPoint* homogeneous = homogeneousPoints(s.count);
    if (!homogeneous) {
        kqr_free(device);
        return ErrOutOfMemory;
    }
    // Weighted control points (w*x, w*y, w): the evaluation divides by w.
    for (int32_t i = 0; i < s.count; ++i) {
        // A point (10, 20) with weight 2 becomes (20, 40, 2), and dividing by 2 gives (10, 20)
        // back. The plain form uses weight 1 throughout.
        const float w = weights ? weights[i] : 1.0f;
        homogeneous[i] = {device[i].x * w, device[i].y * w, w};
    }
    outBSpline(BSplineRecord{s.order, s.count, homogeneous, s.knots, s.start, s.end});
    kqr_free(homogeneous);
    kqr_free(device);
    return 0;
}

// ---- POLYBEZIER staging -----------------------------------------------------

struct BezierStage {
    DevicePoint* points;
    int32_t count;
    int64_t capacity;
    int32_t continuity;
    uint8_t flags[2];   // first chunk, last chunk
};
// One stage serves all POLYBEZIER elements, so only one can be gathered at a time. The points in
// it are already in device coordinates.
BezierStage bezier;

void bezierReset()
{
    kqr_free(bezier.points);
    bezier = BezierStage{};
}

void reportBezierRegion(int32_t count)
{
    // Hands the first count staged points to the region callback while a structure is being
    // captured. It must run before those points are moved or freed.
    const ShapeRegionReports& regions = *shapeRegionReports();
    if (capturing() && regions.polybezier && count > 0)
        regions.polybezier(bezier.continuity, count, bezier.points);
}

}  // namespace

int miihypbarc(const HyperbolicArcElement& arc)
{
    if (suppressed())
        return 0;
    outLineAttributes();
    OutputState& os = out();
    HyperbolicArcRecord d;
    vdcToDevPoints(1, &arc.centre, &d.centre);
    vdcToDevPoints(1, &arc.transverse, &d.transverse);
    vdcToDevPoints(1, &arc.conjugate, &d.conjugate);
    // Start and end are directions, not positions, so they go through the vector mapping while the
    // three points above use the point mapping.
    const VdcPoint start{arc.startX, arc.startY};
    const VdcPoint end{arc.endX, arc.endY};
    vdcToDevVectors(1, &start, &d.start);
    vdcToDevVectors(1, &end, &d.end);
    // In a gathered figure the curve belongs to the figure, not the driver.
    if (auto call = shapeDriverEntry<Slot_hyperbolicArc>(OverrideOpenCurves, 0, shapeCollecting())) {
        const int r = call(os.driverUser, &layer().line, &d, status());
        if (*status() != 0 || r == 0)
            return 0;
    }
    outHyperbolicArc(d);
    return 0;
}

int miiparbarc(const ParabolicArcElement& arc)
{
    if (suppressed())
        return 0;
    outLineAttributes();
    OutputState& os = out();
    ParabolicArcRecord d;
    vdcToDevPoints(1, &arc.tangentIntersection, &d.tangentIntersection);
    vdcToDevPoints(1, &arc.start, &d.start);
    vdcToDevPoints(1, &arc.end, &d.end);
    if (auto call = shapeDriverEntry<Slot_parabolicArc>(OverrideOpenCurves, 0, shapeCollecting())) {
        const int r = call(os.driverUser, &layer().line, &d, status());
        if (*status() != 0 || r == 0)
            return 0;
    }
    outParabolicArc(d);
    return 0;
}

int miinub(const SplineElement& spline)
{
    if (suppressed())
        return 0;
    // All six parameters must have arrived.
    if (ctx().parameterCounter <= 5 || !spline.points || !spline.knots)
        return 0;
    return drawSpline<Slot_nub>(spline, nullptr);
}

int miinurb(const SplineElement& spline)
{
    if (suppressed())
        return 0;
    // The weights are the seventh parameter: nothing is drawn from a start
    // or end value that never arrived.
    if (ctx().parameterCounter <= 6 || !spline.points || !spline.knots || !spline.weights)
        return 0;
    return drawSpline<Slot_nurb>(spline, spline.weights);
}

int miipbezier(int stage, int n, const VdcPoint* points)
{
    if (suppressed())
        return 0;
    OutputState& os = out();
    switch (stage) {
    case StageStart:
        // Drops whatever an earlier element left in the stage, so its points cannot join the new
        // curve.
        bezierReset();
        outLineAttributes();
        bezier.continuity = n;
        bezier.flags[0] = 1;
        bezier.flags[1] = 0;
        return 0;
    case StageAdd: {
        if (n <= 0 || !points)
            return 0;
        if (reserve(&bezier.points, &bezier.capacity, int64_t(bezier.count) + n) != 0) {
            vrnTrace("out of memory for bezier\n");
            return ErrOutOfMemory;
        }
        vdcToDevPoints(n, points, bezier.points + bezier.count);
        bezier.count += n;
        // Sends a full stage on early so that long lists do not pile up. A limit of 3 or less
        // cannot hold one curve of four points, so everything then waits for the finish stage.
        if (bezier.count > os.maxPointsPerCall && os.maxPointsPerCall > 3) {
            // The return value is the number of trailing points still needed. If 13 points are
            // staged and 1 comes back, 12 are reported and the last one becomes the first of the
            // next chunk. A value out of range keeps all the points and reports none.
            int32_t k = outPolybezier(bezier.continuity, bezier.points, bezier.count, bezier.flags, status());
            if (k < 0 || k > bezier.count)
                k = bezier.count;
            reportBezierRegion(bezier.count - k);
            bezier.flags[0] = 0;
            // The kept points may overlap their new place at the front, which memmove allows and
            // memcpy does not.
            std::memmove(bezier.points, bezier.points + (bezier.count - k), size_t(k) * sizeof(DevicePoint));
            bezier.count = k;
            return *status();
        }
        return 0;
    }
    case StageFinish: {
        bezier.flags[1] = 1;
        int r = 0;
        // The array is null when no point was ever added, and then nothing is sent. If the
        // first-chunk flag is still set, this call carries the whole curve.
        if (bezier.points) {
            outPolybezier(bezier.continuity, bezier.points, bezier.count, bezier.flags, status());
            r = *status();
        }
        reportBezierRegion(bezier.count);
        bezierReset();
        return r;
    }
    default:
        // Reached by the discard stage and by any unknown one: the gathered points are freed
        // undrawn.
        bezierReset();
        return 0;
    }
}

void registerCurveReaders()
{
    registerPrimitiveReader(EC_HYPERBARC, rsxHyperbolicArc);
    registerPrimitiveReader(EC_PARABARC, rsxParabolicArc);
    // Both spline codes share one reader, which tells them apart by the element code.
    registerPrimitiveReader(EC_NUB, rsxSpline);
    registerPrimitiveReader(EC_NURB, rsxSpline);
    registerPrimitiveReader(EC_POLYBEZIER, rsxPolybezier);
}
